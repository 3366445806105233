#include "app/livefield.h"

#include "app/fieldbackdrop.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTextOption>

namespace
{

// QLineEdit's spacing between the contents rectangle and its text line.
constexpr int kLineEditVerticalMargin = 1;
constexpr int kLineEditHorizontalMargin = 2;

// The panel option QLineEdit paints its frame with.
QStyleOptionFrame panelOption(const QLineEdit* field)
{
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.rect = field->contentsRect();
    panel.lineWidth = field->hasFrame()
                          ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field)
                          : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    if (field->isReadOnly())
        panel.state |= QStyle::State_ReadOnly;
    panel.features = QStyleOptionFrame::None;
    return panel;
}

// What QLineEdit draws that this path does not.
bool needsOwnPaint(const QLineEdit* field)
{
    if (field->hasFocus() || field->hasSelectedText() || field->echoMode() != QLineEdit::Normal ||
        !field->inputMask().isEmpty() || field->layoutDirection() != Qt::LeftToRight ||
        !field->actions().isEmpty())
        return true;
    const QString text = field->text();
    return (text.isEmpty() && !field->placeholderText().isEmpty()) || text.isRightToLeft();
}

} // namespace

LiveField* LiveField::install(QLineEdit* field)
{
    if (!field)
        return nullptr;
    if (LiveField* existing = of(field))
        return existing;
    return new LiveField(field);
}

LiveField* LiveField::of(const QWidget* field)
{
    return field ? field->findChild<LiveField*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

LiveField::LiveField(QLineEdit* field)
    : QObject(field), m_field(field), m_backdrop(FieldBackdrop::install(field))
{
    // Installed after the backdrop, this filter sees the field's paints
    // first: while it draws, the frame already holds the backdrop.
    m_field->installEventFilter(this);
}

void LiveField::setText(const QString& text)
{
    if (m_field->text() == text)
        return;
    // Painted now only if that paints the field alone: it is opaque while
    // its backdrop is known.
    const bool paintNow =
        m_field->isVisible() && m_field->updatesEnabled() && m_backdrop->isCaching();
    if (!paintNow) {
        m_field->setText(text);
        return;
    }
    // QLineEdit asks for its update itself; that request would be posted and
    // handled in one more pass of the event loop. The field is painted here
    // instead. The attribute is Qt's own to manage; it is raised here only
    // around the one call, on a field that has no child widgets to inherit
    // it, because setUpdatesEnabled(true) would post the update again.
    m_field->setAttribute(Qt::WA_UpdatesDisabled, true);
    m_field->setText(text);
    m_field->setAttribute(Qt::WA_UpdatesDisabled, false);
    m_field->repaint();
}

void LiveField::prepareText()
{
    const QString text = m_field->text();
    const QString display = m_field->displayText();
    const QFont font = m_field->font();
    const Qt::LayoutDirection direction = m_field->layoutDirection();
    if (m_laidOut && text == m_laidOutText && display == m_laidOutDisplay &&
        font == m_laidOutFont && direction == m_laidOutDirection)
        return;
    // Laid out as QLineEdit lays out its display text.
    m_layout.clearLayout();
    m_layout.setCacheEnabled(true);
    m_layout.setFont(font);
    m_layout.setText(display);
    QTextOption option = m_layout.textOption();
    option.setTextDirection(direction);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    m_layout.setTextOption(option);
    m_layout.beginLayout();
    const QTextLine line = m_layout.createLine();
    m_layout.endLayout();
    m_ascent = qRound(line.ascent());
    m_textHeight = QFontMetrics(font).boundingRect(text).height();
    m_laidOutText = text;
    m_laidOutDisplay = display;
    m_laidOutFont = font;
    m_laidOutDirection = direction;
    m_laidOut = true;
}

bool LiveField::paint(const QPaintEvent* event)
{
    Q_UNUSED(event);
    if (!m_drawing || !m_backdrop->isCaching() || needsOwnPaint(m_field))
        return false;
    QStyle* style = m_field->style();
    const QStyleOptionFrame panel = panelOption(m_field);

    // Where QLineEdit puts the text line.
    prepareText();
    QRect r = style->subElementRect(QStyle::SE_LineEditContents, &panel, m_field);
    r = r.marginsRemoved(m_field->textMargins());
    const QFontMetrics fm = m_field->fontMetrics();
    const int fmHeight = qMax(m_textHeight, fm.height());
    const Qt::Alignment va = QStyle::visualAlignment(Qt::LeftToRight, m_field->alignment());
    int top = 0;
    switch (va & Qt::AlignVertical_Mask) {
    case Qt::AlignBottom:
        top = r.y() + r.height() - fmHeight - kLineEditVerticalMargin;
        break;
    case Qt::AlignTop:
        top = r.y() + kLineEditVerticalMargin;
        break;
    default:
        top = r.y() + (r.height() - fmHeight + 1) / 2;
        break;
    }
    const QRect lineRect(r.x() + kLineEditHorizontalMargin, top,
                         r.width() - 2 * kLineEditHorizontalMargin, fmHeight);
    const int widthUsed = qRound(m_layout.lineAt(0).naturalTextWidth()) + 1;
    if (widthUsed > lineRect.width())
        return false; // QLineEdit scrolls such a text
    int hscroll = 0;
    switch (va & ~(Qt::AlignAbsolute | Qt::AlignVertical_Mask)) {
    case Qt::AlignRight:
        hscroll = widthUsed - lineRect.width() + 1;
        break;
    case Qt::AlignHCenter:
        hscroll = (widthUsed - lineRect.width()) / 2;
        break;
    default:
        break;
    }
    const QPoint topLeft = lineRect.topLeft() - QPoint(hscroll, m_ascent - fm.ascent());

    // The frame: the backdrop with the panel over it, drawn as the field's
    // own painter would draw it.
    const FrameKey key{panel.state,
                       panel.rect,
                       panel.palette.cacheKey(),
                       m_backdrop->image().cacheKey(),
                       panel.lineWidth,
                       m_field->font(),
                       style};
    if (m_frame.isNull() || !(key == m_frameKey)) {
        m_frame = m_backdrop->image().copy();
        QPainter framePainter(&m_frame);
        const QPalette& pal = m_field->palette();
        framePainter.setPen(QPen(pal.brush(m_field->foregroundRole()), 1));
        framePainter.setBackground(pal.brush(m_field->backgroundRole()));
        framePainter.setFont(QFont(m_field->font(), m_field));
        framePainter.setLayoutDirection(m_field->layoutDirection());
        style->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &framePainter, m_field);
        framePainter.end();
        m_frameKey = key;
    }

    QPainter painter(m_field);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), m_frame);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setClipRect(r);
    painter.setPen(m_field->palette().text().color());
    m_layout.draw(&painter, topLeft, {}, r);
    ++m_paintsDrawn;
    return true;
}

bool LiveField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::Paint)
        return paint(static_cast<QPaintEvent*>(event));
    return false;
}
