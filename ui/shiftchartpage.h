#pragma once
// ShiftChartPage: the shift chart on its own page of the main window's tab
// widget. The upper chart shows every dose of the open reporting period as a
// point (blue inside the set value's tolerance band, red outside it) over
// the band and the set value line; the lower chart shows the kilograms
// dosed in every clock hour as bars. A finger (or the mouse) dragged
// sideways over a chart moves its time window over the period; while a
// window shows the newest data it moves on with them.
//
// The page draws from a ShiftChartModel. It redraws only when the model
// changed, at most once per kRefreshIntervalMs, and not at all while it is
// hidden (it catches up when shown), so polling never waits for painting.
//
// Thread affinity: GUI thread. Ownership: owns its charts, series, axes,
// labels, buttons and the refresh timer; the model and the tab widget are
// not owned.
#include <QChartView>
#include <QDateTime>
#include <QTimer>
#include <QWidget>

class CommandTabButton;
class QAreaSeries;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTabWidget;
class QValueAxis;
class ShiftChartModel;

// A chart view that reports sideways drags in pixels instead of selecting.
class PanChartView : public QChartView
{
    Q_OBJECT
public:
    explicit PanChartView(QChart* chart, QWidget* parent = nullptr);

signals:
    void dragged(int dx);
    void dragFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool m_dragging = false;
    int m_lastX = 0;
};

class ShiftChartPage : public QWidget
{
    Q_OBJECT
public:
    // Shortest time between two redraws for new data.
    static constexpr int kRefreshIntervalMs = 1000;
    // Time shown at once on the dose chart and hours on the hourly chart.
    static constexpr qint64 kDoseSpanMs = 60 * 60 * 1000;
    static constexpr int kHourSpan = 8;
    // Where the button that opens the page sits on the main page, beside
    // the other buttons of the right column.
    static constexpr QRect kOpenButtonGeometry{780, 362, 236, 72};
    // The way back sits where the other pages have theirs.
    static constexpr QRect kBackButtonGeometry{780, 440, 236, 72};

    explicit ShiftChartPage(ShiftChartModel* model, QWidget* parent = nullptr);

    // Adds the page to tabs and puts its open button on openButtonParent;
    // the page's own button leads back to tab backIndex.
    void attachTo(QTabWidget* tabs, QWidget* openButtonParent, int backIndex = 0);
    CommandTabButton* openButton() const { return m_openButton; }
    // The doser the page shows, named at the head of its header (a line of
    // several dosers); empty: no name.
    void setDoserName(const QString& name);
    CommandTabButton* backButton() const { return m_backButton; }

    // What the charts show now (for tests and the screen's checks).
    int redrawCount() const { return m_redraws; }
    const QScatterSeries* inBandSeries() const { return m_inBand; }
    const QScatterSeries* outOfBandSeries() const { return m_outOfBand; }
    const QLineSeries* hourBars() const { return m_hourUpper; }
    QString headerText() const;
    // The dose chart's time window (ms since the epoch).
    qint64 doseWindowEnd() const { return m_doseEnd; }
    // Moves the dose / hourly chart's window by a drag of dx pixels (to the
    // right shows older data).
    void panDoses(int dx);
    void panHours(int dx);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onModelChanged();
    void onRefreshTimer();
    void redraw();
    void drawDoses();
    void drawHours();
    void updateHeader();
    void retranslate();
    // Data extent in ms since the epoch: the period's start and the later of
    // now and the newest dose.
    qint64 dataBegin() const;
    qint64 dataEnd() const;
    qint64 clampedDoseEnd(qint64 end) const;
    qint64 clampedHourEnd(qint64 end) const;
    qint64 doseFollowEnd() const;
    qint64 hourFollowEnd() const;

    ShiftChartModel* m_model;
    QTimer m_refresh;
    bool m_dirty = true;
    int m_redraws = 0;
    QDateTime m_now; // the clock at the last redraw

    QLabel* m_header = nullptr;
    QString m_doserName;
    QChart* m_doseChart = nullptr;
    QChart* m_hourChart = nullptr;
    PanChartView* m_doseView = nullptr;
    PanChartView* m_hourView = nullptr;
    QDateTimeAxis* m_doseX = nullptr;
    QValueAxis* m_doseY = nullptr;
    QDateTimeAxis* m_hourX = nullptr;
    QValueAxis* m_hourY = nullptr;
    QLineSeries* m_bandUpper = nullptr;
    QLineSeries* m_bandLower = nullptr;
    QAreaSeries* m_band = nullptr;
    QLineSeries* m_setLine = nullptr;
    QScatterSeries* m_inBand = nullptr;
    QScatterSeries* m_outOfBand = nullptr;
    QLineSeries* m_hourUpper = nullptr;
    QAreaSeries* m_hours = nullptr;
    CommandTabButton* m_openButton = nullptr;
    CommandTabButton* m_backButton = nullptr;

    bool m_followDoses = true;
    bool m_followHours = true;
    qint64 m_doseEnd = 0;
    qint64 m_hourEnd = 0;
};
