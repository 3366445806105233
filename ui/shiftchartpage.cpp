/*
 * Shows the open period's doses as points against their set-value band, and the period's kilograms
 * per clock hour as bars, each chart in its own PanChartView inside a fixed area of a tab.
 * PanChartView turns left-button drags into pixel steps. The page converts each step to
 * milliseconds through the plot width, moves that chart's window end and redraws only that chart.
 * Model changes only mark the page dirty and start a single-shot timer, so several changes within
 * one interval cost one redraw, and a hidden page waits until it is shown. redraw() reads the
 * clock, moves following windows to the newest data, clamps both window ends, then draws the
 * header and both charts.
 */
#include "ui/shiftchartpage.h"

#include <QAreaSeries>
#include <QDateTimeAxis>
#include <QEvent>
#include <QLabel>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "station/shiftchartmodel.h"
#include "widgets/commandtabbutton.h"

namespace
{
// Colours that stay apart at arm's length and for red-green weak eyes.
const QColor kInBandColour(21, 101, 192);   // blue
const QColor kOutOfBandColour(211, 47, 47); // red
const QColor kBandColour(76, 175, 80, 80);  // light green, see-through
const QColor kSetLineColour(27, 94, 32);    // dark green
const QColor kBarColour(25, 118, 210, 200);
const QColor kBarBorderColour(13, 71, 161);
constexpr int kInMarkerSize = 11;
constexpr int kOutMarkerSize = 14;
constexpr int kSetLineWidth = 3;
constexpr int kAxisFontPoints = 12;
constexpr int kTitleFontPoints = 13;
constexpr int kHeaderFontPoints = 15;
// The part of an hour a bar leaves free on each side.
constexpr qint64 kBarGapMs = 4 * 60 * 1000;
// Room before the period's start and after the newest dose, so that the
// points at the ends are drawn whole.
constexpr qint64 kEdgeMs = 90 * 1000;
// A drag ending this close to the newest data follows it again.
constexpr int kFollowSnapPixels = 12;
// Left part of the tab widget that the page's charts use; the right column
// of the window (clock, access, buttons) stays free.
constexpr QRect kChartArea{4, 2, 772, 594};

// Kilograms with one decimal, as every weight on the main screen.
QString kgText(double kg)
{
    return QString::number(kg, 'f', 1);
}

QFont pointFont(int points, bool bold = false)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Square corners and no animation, so each redraw shows the new ranges at once; the legend sits
// above the plot.
void styleChart(QChart* chart)
{
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitleFont(pointFont(kTitleFontPoints, true));
    chart->legend()->setFont(pointFont(kAxisFontPoints));
    chart->legend()->setAlignment(Qt::AlignTop);
}

void styleAxis(QAbstractAxis* axis)
{
    axis->setLabelsFont(pointFont(kAxisFontPoints));
    QPen grid = axis->gridLinePen();
    grid.setColor(QColor(200, 200, 200));
    axis->setGridLinePen(grid);
}
} // namespace

PanChartView::PanChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
{
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
}

// Only the left button starts a drag; other presses return without calling QChartView's handler.
// The rounded x is the start for the first step.
void PanChartView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_lastX = qRound(event->position().x());
    event->accept();
}

// Emits the change since the previous move event, not since the press, so each handler moves its
// window by that step; zero steps emit nothing and moves without a press are ignored.
void PanChartView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const int x = qRound(event->position().x());
    const int dx = x - m_lastX;
    m_lastX = x;
    if (dx != 0)
        emit dragged(dx);
    event->accept();
}

// dragFinished lets the page decide whether the window follows the newest data again.
void PanChartView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit dragFinished();
    event->accept();
}

// Ignored so the wheel event goes on to the parent widget.
void PanChartView::wheelEvent(QWheelEvent* event)
{
    // no zoom: the windows have fixed spans
    event->ignore();
}

ShiftChartPage::ShiftChartPage(ShiftChartModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("chart_tab"));
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &ShiftChartPage::onRefreshTimer);

    // The charts live in a child widget with a fixed geometry rather than in a layout of the page,
    // so buttons placed on the page keep their own positions.
    auto* area = new QWidget(this);
    area->setGeometry(kChartArea);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QLabel(area);
    m_header->setObjectName(QStringLiteral("shiftChartHeader"));
    m_header->setFont(pointFont(kHeaderFontPoints, true));
    m_header->setMinimumHeight(34);
    layout->addWidget(m_header);

    // doses against the set value band
    m_doseChart = new QChart;
    styleChart(m_doseChart);
    m_doseX = new QDateTimeAxis;
    m_doseX->setFormat(QStringLiteral("hh:mm"));
    m_doseX->setTickCount(7);
    m_doseY = new QValueAxis;
    m_doseY->setLabelFormat(QStringLiteral("%g"));
    m_doseY->setTickCount(5);
    styleAxis(m_doseX);
    styleAxis(m_doseY);
    m_doseChart->addAxis(m_doseX, Qt::AlignBottom);
    m_doseChart->addAxis(m_doseY, Qt::AlignLeft);

    // The two bounding line series get the page as parent; the area series built from them goes to
    // the chart through addSeries.
    m_bandUpper = new QLineSeries(this);
    m_bandLower = new QLineSeries(this);
    m_band = new QAreaSeries(m_bandUpper, m_bandLower);
    m_band->setColor(kBandColour);
    m_band->setBorderColor(kBandColour);
    m_setLine = new QLineSeries;
    m_setLine->setPen(QPen(kSetLineColour, kSetLineWidth));
    m_inBand = new QScatterSeries;
    m_inBand->setMarkerSize(kInMarkerSize);
    m_inBand->setColor(kInBandColour);
    m_inBand->setBorderColor(kInBandColour.darker(130));
    m_outOfBand = new QScatterSeries;
    m_outOfBand->setMarkerSize(kOutMarkerSize);
    m_outOfBand->setColor(kOutOfBandColour);
    m_outOfBand->setBorderColor(kOutOfBandColour.darker(130));
    // Each series is attached to both axes, otherwise its points would not map to the shared time
    // and weight ranges.
    for (QAbstractSeries* s :
         std::initializer_list<QAbstractSeries*>{m_band, m_setLine, m_inBand, m_outOfBand}) {
        m_doseChart->addSeries(s);
        s->attachAxis(m_doseX);
        s->attachAxis(m_doseY);
    }
    // the set value line needs no legend entry: the band's names it
    for (QLegendMarker* marker : m_doseChart->legend()->markers(m_setLine))
        marker->setVisible(false);
    m_doseView = new PanChartView(m_doseChart, area);
    m_doseView->setObjectName(QStringLiteral("doseChartView"));
    // Stretch 3 against the hour chart's 2 gives the dose chart three fifths of the height below
    // the header.
    layout->addWidget(m_doseView, 3);

    // kilograms per clock hour
    m_hourChart = new QChart;
    styleChart(m_hourChart);
    m_hourChart->legend()->hide();
    m_hourX = new QDateTimeAxis;
    m_hourX->setFormat(QStringLiteral("hh:mm"));
    // kHourSpan hours need kHourSpan + 1 ticks to mark every boundary; the ticks fall on whole
    // hours when the window ends on an hour, as when following.
    m_hourX->setTickCount(kHourSpan + 1);
    m_hourY = new QValueAxis;
    m_hourY->setLabelFormat(QStringLiteral("%g"));
    m_hourY->setTickCount(4);
    styleAxis(m_hourX);
    styleAxis(m_hourY);
    m_hourChart->addAxis(m_hourX, Qt::AlignBottom);
    m_hourChart->addAxis(m_hourY, Qt::AlignLeft);
    m_hourUpper = new QLineSeries(this);
    // Without a lower series the area reaches down to zero, so the points built in drawHours trace
    // one rectangle per hour.
    m_hours = new QAreaSeries(m_hourUpper);
    m_hours->setColor(kBarColour);
    m_hours->setBorderColor(kBarBorderColour);
    m_hourChart->addSeries(m_hours);
    m_hours->attachAxis(m_hourX);
    m_hours->attachAxis(m_hourY);
    m_hourView = new PanChartView(m_hourChart, area);
    m_hourView->setObjectName(QStringLiteral("hourChartView"));
    layout->addWidget(m_hourView, 2);

    connect(m_doseView, &PanChartView::dragged, this, &ShiftChartPage::panDoses);
    connect(m_hourView, &PanChartView::dragged, this, &ShiftChartPage::panHours);
    // A drag that ends within kFollowSnapPixels of the follow end turns following back on. For
    // example, if one pixel stands for 6000 ms, ending within 72 s of doseFollowEnd() resumes
    // following; the plot width is at least 1 to avoid division by zero.
    connect(m_doseView, &PanChartView::dragFinished, this, [this] {
        const double msPerPixel = double(kDoseSpanMs) / qMax(1.0, m_doseChart->plotArea().width());
        m_followDoses = m_doseEnd >= doseFollowEnd() - qint64(kFollowSnapPixels * msPerPixel);
    });
    connect(m_hourView, &PanChartView::dragFinished, this, [this] {
        const double msPerPixel = double(kHourSpan * ShiftChartModel::kHourMs) /
                                  qMax(1.0, m_hourChart->plotArea().width());
        m_followHours = m_hourEnd >= hourFollowEnd() - qint64(kFollowSnapPixels * msPerPixel);
    });

    connect(m_model, &ShiftChartModel::changed, this, &ShiftChartPage::onModelChanged);
    retranslate();
}

// The in-band name depends on whether the band is known; drawDoses sets it again on each draw, as
// the band may become known later.
void ShiftChartPage::retranslate()
{
    m_doseChart->setTitle(tr("масса дозы, кг"));
    m_band->setName(tr("задание, погрешность + и −"));
    m_inBand->setName(m_model->band().known ? tr("в допуске") : tr("дозы"));
    m_outOfBand->setName(tr("вне допуска"));
    m_hourChart->setTitle(tr("производительность по часам, кг/ч"));
    if (m_openButton)
        m_openButton->setText(tr("график смены"));
    if (m_backButton)
        m_backButton->setText(tr("главное меню"));
    updateHeader();
}

void ShiftChartPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Adds the page as a tab, then creates an open button on another parent that switches to this tab,
// and a back button on the page that switches to backIndex. Until this runs both button pointers
// are null, which retranslate() checks.
void ShiftChartPage::attachTo(QTabWidget* tabs, QWidget* openButtonParent, int backIndex)
{
    const int index = tabs->addTab(this, QStringLiteral("chart_tab"));

    m_openButton = new CommandTabButton(openButtonParent);
    m_openButton->setObjectName(QStringLiteral("showChartTab"));
    m_openButton->setGeometry(kOpenButtonGeometry);
    m_openButton->setFont(pointFont(18, true));
    m_openButton->setFocusPolicy(Qt::NoFocus);
    m_openButton->setText(tr("график смены"));
    m_openButton->setTabWidget(tabs);
    m_openButton->setTabNumber(uint(index));

    m_backButton = new CommandTabButton(this);
    m_backButton->setObjectName(QStringLiteral("showMainTab_3"));
    m_backButton->setGeometry(kBackButtonGeometry);
    m_backButton->setFont(pointFont(16));
    m_backButton->setFocusPolicy(Qt::NoFocus);
    m_backButton->setText(tr("главное меню"));
    m_backButton->setIcon(QIcon(QStringLiteral(":/images/shift_left.png")));
    m_backButton->setIconSize(QSize(40, 40));
    m_backButton->setTabWidget(tabs);
    m_backButton->setTabNumber(uint(backIndex));
}

// A running timer is not restarted, so changes arriving within one interval share its single
// redraw; while hidden only the dirty flag is set and showEvent draws.
void ShiftChartPage::onModelChanged()
{
    m_dirty = true;
    if (isVisible() && !m_refresh.isActive())
        m_refresh.start();
}

// The flag can already be clear when a show redrew after the timer was started, so no second
// redraw follows.
void ShiftChartPage::onRefreshTimer()
{
    if (isVisible() && m_dirty)
        redraw();
}

// A running timer means a redraw or a change came less than an interval ago; the flag makes the
// timer redraw instead.
void ShiftChartPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // the data waited while hidden; the clock moved on in any case
    if (!m_refresh.isActive())
        redraw();
    else
        m_dirty = true;
}

// The clock is read first because dataEnd() and both clamps use m_now; following ends are taken
// before clamping so clamping has the last word.
void ShiftChartPage::redraw()
{
    m_dirty = false;
    ++m_redraws;
    m_now = QDateTime::currentDateTime();
    if (m_followDoses)
        m_doseEnd = doseFollowEnd();
    if (m_followHours)
        m_hourEnd = hourFollowEnd();
    m_doseEnd = clampedDoseEnd(m_doseEnd);
    m_hourEnd = clampedHourEnd(m_hourEnd);
    updateHeader();
    drawDoses();
    drawHours();
    // the next change waits at least one interval from this redraw
    m_refresh.start();
}

// Without a valid period start the data begin at the current clock.
qint64 ShiftChartPage::dataBegin() const
{
    const QDateTime begin = m_model->periodStart();
    return begin.isValid() ? begin.toMSecsSinceEpoch() : m_now.toMSecsSinceEpoch();
}

// The later of the clock and the newest dose, so a dose stamped after the clock still lies inside
// the followed window.
qint64 ShiftChartPage::dataEnd() const
{
    qint64 end = m_now.toMSecsSinceEpoch();
    if (!m_model->doses().isEmpty())
        end = qMax(end, m_model->doses().constLast().when.toMSecsSinceEpoch());
    return end;
}

qint64 ShiftChartPage::doseFollowEnd() const
{
    return dataEnd() + kEdgeMs;
}

// One kHourMs past the hour hourOf gives for dataEnd(), so the current hour's bar is the last one
// shown in full.
qint64 ShiftChartPage::hourFollowEnd() const
{
    return ShiftChartModel::hourOf(QDateTime::fromMSecsSinceEpoch(dataEnd())).toMSecsSinceEpoch() +
           ShiftChartModel::kHourMs;
}

// The window may start no earlier than kEdgeMs before the data begin and end no later than the
// follow end. When the data span less than kDoseSpanMs, minEnd exceeds the follow end and qMax
// makes both bounds minEnd, pinning the window to the period start.
qint64 ShiftChartPage::clampedDoseEnd(qint64 end) const
{
    const qint64 minEnd = dataBegin() - kEdgeMs + kDoseSpanMs;
    return qBound(minEnd, end, qMax(minEnd, doseFollowEnd()));
}

// Same rule in whole hours: the earliest window starts at the hour of the data begin and spans
// kHourSpan hours.
qint64 ShiftChartPage::clampedHourEnd(qint64 end) const
{
    const qint64 firstHour =
        ShiftChartModel::hourOf(QDateTime::fromMSecsSinceEpoch(dataBegin())).toMSecsSinceEpoch();
    const qint64 minEnd = firstHour + kHourSpan * ShiftChartModel::kHourMs;
    return qBound(minEnd, end, qMax(minEnd, hourFollowEnd()));
}

// A drag to the right (positive dx) moves the window earlier; any drag stops following. m_now is
// set if no redraw has run, because the clamps read it.
void ShiftChartPage::panDoses(int dx)
{
    if (!m_now.isValid())
        m_now = QDateTime::currentDateTime();
    const double msPerPixel = double(kDoseSpanMs) / qMax(1.0, m_doseChart->plotArea().width());
    m_followDoses = false;
    m_doseEnd = clampedDoseEnd(m_doseEnd - qint64(dx * msPerPixel));
    drawDoses();
}

void ShiftChartPage::panHours(int dx)
{
    if (!m_now.isValid())
        m_now = QDateTime::currentDateTime();
    const double msPerPixel =
        double(kHourSpan * ShiftChartModel::kHourMs) / qMax(1.0, m_hourChart->plotArea().width());
    m_followHours = false;
    m_hourEnd = clampedHourEnd(m_hourEnd - qint64(dx * msPerPixel));
    drawHours();
}

QString ShiftChartPage::headerText() const
{
    return m_header->text();
}

void ShiftChartPage::setDoserName(const QString& name)
{
    if (m_doserName == name)
        return;
    m_doserName = name;
    updateHeader();
}

void ShiftChartPage::updateHeader()
{
    // The doser name, when set, precedes every header text, including the one without an open
    // period.
    const QString named = m_doserName.isEmpty() ? QString() : m_doserName + QStringLiteral(":   ");
    if (m_model->periodId() == 0) {
        m_header->setText(named + tr("нет открытого отчётного периода"));
        return;
    }
    const QDateTime begin = m_model->periodStart();
    QString text = named;
    text += begin.isValid()
                ? tr("смена с %1").arg(begin.toString(QStringLiteral("dd.MM hh:mm")))
                : tr("смена");
    text += QStringLiteral("   ") + tr("доз: %1").arg(m_model->doseCount());
    text += QStringLiteral("   ") + tr("всего: %1 кг").arg(kgText(m_model->totalKilograms()));
    m_header->setText(text);
}

// lo and hi start at the band's bounds so the band always lies inside the weight axis; without a
// band they start at infinities, and a window without doses falls back to 0..1.
void ShiftChartPage::drawDoses()
{
    const qint64 end = m_doseEnd;
    const qint64 begin = end - kDoseSpanMs;
    const ShiftChartModel::Band band = m_model->band();
    QList<QPointF> in, out;
    double lo = band.known ? band.lower : INFINITY;
    double hi = band.known ? band.upper : -INFINITY;
    for (const ShiftChartModel::DosePoint& d : m_model->doses()) {
        const qint64 t = d.when.toMSecsSinceEpoch();
        if (t < begin || t > end)
            continue;
        const QPointF p(double(t), d.kilograms);
        // without a set value every dose is drawn alike
        (!band.known || m_model->inBand(d.kilograms) ? in : out).append(p);
        lo = qMin(lo, d.kilograms);
        hi = qMax(hi, d.kilograms);
    }
    m_inBand->replace(in);
    m_outOfBand->replace(out);
    m_inBand->setName(band.known ? tr("в допуске") : tr("дозы"));
    if (band.known) {
        m_bandUpper->replace({QPointF(begin, band.upper), QPointF(end, band.upper)});
        m_bandLower->replace({QPointF(begin, band.lower), QPointF(end, band.lower)});
        m_setLine->replace({QPointF(begin, band.setValue), QPointF(end, band.setValue)});
    } else {
        m_bandUpper->clear();
        m_bandLower->clear();
        m_setLine->clear();
    }
    m_band->setVisible(band.known);
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    // Padding is 15 % of the spread, e.g. 24.8..25.2 gives 0.06; a single value 25 gives 1.25, and
    // 0 gives 0.1. The lower bound never goes below zero.
    const double pad = hi > lo ? (hi - lo) * 0.15 : qMax(0.05 * std::abs(hi), 0.1);
    m_doseY->setRange(qMax(0.0, lo - pad), hi + pad);
    m_doseY->applyNiceNumbers();
    m_doseX->setRange(QDateTime::fromMSecsSinceEpoch(begin), QDateTime::fromMSecsSinceEpoch(end));
}

// Hours overlapping the window only in part are still drawn; each bar spans its hour less
// kBarGapMs on both sides, leaving 52 minutes wide bars. The axis top is 10 % above the largest
// sum, or 1 with no kilograms.
void ShiftChartPage::drawHours()
{
    const qint64 end = m_hourEnd;
    const qint64 begin = end - kHourSpan * ShiftChartModel::kHourMs;
    QList<QPointF> bars;
    double top = 0;
    for (const ShiftChartModel::HourSum& s : m_model->hourlySums(m_now)) {
        const qint64 h = s.hourStart.toMSecsSinceEpoch();
        if (h + ShiftChartModel::kHourMs <= begin || h >= end)
            continue;
        const double l = double(h + kBarGapMs);
        const double r = double(h + ShiftChartModel::kHourMs - kBarGapMs);
        bars << QPointF(l, 0) << QPointF(l, s.kilograms) << QPointF(r, s.kilograms)
             << QPointF(r, 0);
        top = qMax(top, s.kilograms);
    }
    m_hourUpper->replace(bars);
    m_hourY->setRange(0, top > 0 ? top * 1.1 : 1.0);
    m_hourY->applyNiceNumbers();
    m_hourX->setRange(QDateTime::fromMSecsSinceEpoch(begin), QDateTime::fromMSecsSinceEpoch(end));
}
