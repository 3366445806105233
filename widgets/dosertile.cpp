/*
 * Builds a card-shaped button from a lamp and six text labels, and keeps each label's text fitted
 * to the width the layout gives it. setFitted stores a label's full text in a property, and
 * fitText redraws it from that text. Each fit starts at the label's base point size, steps down to
 * kMinPointSize and then elides, putting the full text on the tooltip. Fitting runs again when a
 * label is resized, when the tile's font changes and when the not-current marking toggles.
 * paintEvent draws only the rounded frame and fill; the labels let taps through to the button.
 */
#include "widgets/dosertile.h"

#include <QEvent>
#include <QFontMetrics>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

#include "widgets/stalemark.h"

namespace
{
// Property names kept on each text label: the full text before fitting, and the point size that
// fitting starts from.
constexpr const char* kFullText = "tileFullText";
constexpr const char* kBasePointSize = "tileBasePointSize";
constexpr int kLampSize = 16;
constexpr int kNamePoints = 15;
constexpr int kConnectionPoints = 11;
constexpr int kWeightPoints = 20;
constexpr int kDosePoints = 13;
constexpr int kStatePoints = 13;
constexpr int kAlarmPoints = 12;
constexpr int kCornerRadius = 8;
constexpr int kBorder = 2;
constexpr int kChosenBorder = 4;
// The size the tile asks for; the overview's grid gives it what there is.
constexpr QSize kPreferredSize{376, 124};
const QColor kLampOn{0x2e, 0x9e, 0x3e};
const QColor kLampOff{0x9a, 0x9a, 0x9a};
const QColor kBadConnection{0xc0, 0x10, 0x10};
const QColor kFrame{0x9a, 0x9a, 0x9a};
const QColor kChosenFrame{0x1f, 0x5f, 0xbf};

QLabel* makeLabel(QWidget* parent, const QString& name, int points, bool bold,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font = parent->font();
    font.setPointSize(points);
    font.setBold(bold);
    label->setFont(font);
    // The base size is stored so every fit starts from it again, and a label that gets more room
    // can grow back to full size.
    label->setProperty(kBasePointSize, points);
    label->setAlignment(alignment);
    // The tile's width is the grid's, whatever the text: a long one is
    // fitted instead of widening the tile.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Keeps at least one line of the base font, so a shrunk font does not make the row lower.
    label->setMinimumHeight(QFontMetrics(font).height());
    // Taps pass through the label to the tile, so the whole card acts as one button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // On a button a label would take the button's text colour: the colours
    // set below are window-text colours.
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

void setLampColour(QLabel* lamp, const QColor& colour)
{
    // A radius of half the side turns the 16-pixel square lamp into a circle.
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                            .arg(colour.name())
                            .arg(kLampSize / 2));
}
} // namespace

DoserTile::DoserTile(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(kMinTouchSize, kMinTouchSize);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_lamp = new QLabel(this);
    m_lamp->setObjectName(QStringLiteral("tileLamp"));
    m_lamp->setFixedSize(kLampSize, kLampSize);
    m_lamp->setAttribute(Qt::WA_TransparentForMouseEvents);
    setLampColour(m_lamp, kLampOff);
    m_name = makeLabel(this, QStringLiteral("tileName"), kNamePoints, true);
    m_connection = makeLabel(this, QStringLiteral("tileConnection"), kConnectionPoints, false,
                             Qt::AlignRight | Qt::AlignVCenter);
    m_weight = makeLabel(this, QStringLiteral("tileWeight"), kWeightPoints, true);
    m_dose = makeLabel(this, QStringLiteral("tileDose"), kDosePoints, false,
                       Qt::AlignRight | Qt::AlignVCenter);
    m_state = makeLabel(this, QStringLiteral("tileState"), kStatePoints, false);
    m_alarm = makeLabel(this, QStringLiteral("tileAlarm"), kAlarmPoints, true);
    // The red is set only for the active and inactive groups; the other colour groups keep their
    // defaults.
    QPalette red = m_alarm->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        red.setColor(group, QPalette::WindowText, QColor::fromRgb(kAlarmRgb));
    m_alarm->setPalette(red);

    // One row after the other; the name keeps its whole width and the
    // connection's word takes the rest of its row.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(10, 4, 10, 4);
    rows->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(m_lamp);
    head->addWidget(m_name);
    head->addWidget(m_connection, 1);
    // Fixed overrides the Ignored policy from makeLabel, so the name keeps the width that setName
    // gives it, and the connection label (stretch 1) takes what is left of the row.
    m_name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* weights = new QHBoxLayout;
    weights->setSpacing(8);
    // Equal stretch splits the row into two halves for the current weight and the dose.
    weights->addWidget(m_weight, 1);
    weights->addWidget(m_dose, 1);
    rows->addLayout(head);
    rows->addLayout(weights);
    rows->addWidget(m_state);
    rows->addWidget(m_alarm);
    // The stretch keeps the rows packed at the top when the grid gives the tile more height.
    rows->addStretch(1);
    // Each text label reports its resizes to eventFilter, which refits its text to the new width.
    for (QLabel* label : textLabels())
        label->installEventFilter(this);
}

QList<QLabel*> DoserTile::textLabels() const
{
    return {m_name, m_connection, m_weight, m_dose, m_state, m_alarm};
}

QSize DoserTile::sizeHint() const
{
    return kPreferredSize;
}

QSize DoserTile::minimumSizeHint() const
{
    return {kMinTouchSize, kMinTouchSize};
}

void DoserTile::setFitted(QLabel* label, const QString& text)
{
    // Skips only a text that is unchanged and was set before. An unset property reads as an empty
    // string, so the isValid check keeps a first empty text from being skipped.
    if (label->property(kFullText).toString() == text && label->property(kFullText).isValid())
        return;
    label->setProperty(kFullText, text);
    fitText(label);
}

void DoserTile::fitText(QLabel* label)
{
    const QString text = label->property(kFullText).toString();
    const int room = label->contentsRect().width();
    QFont font = label->font(); // keeps the stale mark's strike-out
    int points = label->property(kBasePointSize).toInt();
    font.setPointSize(points);
    // For example, with base 13 points, 100 pixels of room and a text 130 pixels wide at 13
    // points, the size drops to 12, 11 and so on until the text fits or 9 is reached.
    while (points > kMinPointSize && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSize(--points);
    // Sets the font only when the size changed, so an unchanged label gets no font change.
    if (font != label->font())
        label->setFont(font);
    // Still too long at the smallest size: elided, the whole text on the
    // tooltip.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, room);
    if (label->text() != shown)
        label->setText(shown);
    // The tooltip holds the full text only while the shown text is elided; otherwise it is
    // cleared.
    label->setToolTip(shown == text ? QString() : text);
}

void DoserTile::fitAll()
{
    // Only labels that have been given a text have the full-text property; the rest are left
    // alone.
    for (QLabel* label : textLabels())
        if (label->property(kFullText).isValid())
            fitText(label);
}

void DoserTile::setName(const QString& name)
{
    // The name is short ("дозатор k") and always whole.
    QFont base = m_name->font();
    // Measured at the base size, so the width fits the whole name and fitText never needs to
    // shrink or elide it.
    base.setPointSize(m_name->property(kBasePointSize).toInt());
    m_name->setFixedWidth(QFontMetrics(base).horizontalAdvance(name) + 2 +
                          m_name->contentsMargins().left() + m_name->contentsMargins().right());
    setFitted(m_name, name);
    setAccessibleName(name);
}

QString DoserTile::name() const
{
    return m_name->property(kFullText).toString();
}

void DoserTile::setWeights(const QString& weight, const QString& dose)
{
    setFitted(m_weight, weight);
    setFitted(m_dose, dose);
}

void DoserTile::setStateText(const QString& text)
{
    setFitted(m_state, text);
}

void DoserTile::setAlarm(const QString& text)
{
    setFitted(m_alarm, text);
}

void DoserTile::setConnection(const QString& text, bool good)
{
    // The palette is rebuilt only on the first call or when good changes. The flag makes the first
    // call colour the label even though m_connectionGood starts false. For a good connection, a
    // default QPalette restores the ordinary colours.
    if (!m_connectionColoured || m_connectionGood != good) {
        QPalette palette;
        if (!good)
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                palette.setColor(group, QPalette::WindowText, kBadConnection);
        m_connection->setPalette(palette);
        m_connectionGood = good;
        m_connectionColoured = true;
    }
    setFitted(m_connection, text);
}

void DoserTile::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    setLampColour(m_lamp, working ? kLampOn : kLampOff);
}

void DoserTile::setNotCurrent(bool notCurrent)
{
    // every announcement of the doser comes here: only a change does work
    if (m_notCurrent == notCurrent)
        return;
    m_notCurrent = notCurrent;
    // The name and the connection stay unmarked; only the values and the lamp show that they are
    // not current.
    for (QLabel* value : {m_weight, m_dose, m_state, m_alarm})
        StaleMark::apply(value, notCurrent);
    // neither lit nor dark: not known
    m_lamp->setVisible(!notCurrent);
    // Refits every fitted label, so each text is measured with the font its label has now.
    fitAll();
}

void DoserTile::setChosen(bool chosen)
{
    if (m_chosen == chosen)
        return;
    m_chosen = chosen;
    // Only the frame depends on m_chosen, so a repaint is enough.
    update();
}

void DoserTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = m_chosen ? kChosenBorder : kBorder;
    // The pen is centred on the card's edge, so the card is inset by half the border to keep the
    // whole stroke inside the widget: a chosen border of 4 insets 2 pixels on each side.
    const QRectF card = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0,
                                                -border / 2.0);
    QColor fill = palette().color(QPalette::Base);
    // isDown is true while a finger is held on the tile, so a press shows as a darker fill until
    // release.
    if (isDown())
        fill = palette().color(QPalette::Midlight);
    painter.setPen(QPen(m_chosen ? kChosenFrame : kFrame, border));
    painter.setBrush(fill);
    painter.drawRoundedRect(card, kCornerRadius, kCornerRadius);
}

bool DoserTile::eventFilter(QObject* watched, QEvent* event)
{
    // A label that the layout gave another width fits its text anew.
    if (event->type() == QEvent::Resize)
        if (auto* label = qobject_cast<QLabel*>(watched); label && label->property(kFullText).isValid())
            fitText(label);
    // The event is never consumed here, so the label still handles its own resize.
    return QAbstractButton::eventFilter(watched, event);
}

void DoserTile::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // A font change on the tile refits every fitted label; each fit starts from the label's stored
    // base size.
    if (event->type() == QEvent::FontChange)
        fitAll();
}
