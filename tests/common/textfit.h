#pragma once
// Finds texts that do not fit their widget: every shown QLabel, QPushButton,
// QCheckBox, QGroupBox title, tab text and combo box item under a window is
// measured with
// its own font metrics against the room the style gives it. A word-wrapped
// label is measured by height at its width. Pages of stacked and tab widgets
// are shown one after the other so that hidden pages are measured too.
// Returns one line per clipped text ("object: text (needs WxH, has WxH)").
// GUI thread only; the window must be shown (offscreen is fine).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

namespace TextFit
{

inline QString describe(const QWidget* w, const QString& text, QSize need, QSize have)
{
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QStringLiteral("%1 %2: \"%3\" (needs %4x%5, has %6x%7)")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), shown)
        .arg(need.width())
        .arg(need.height())
        .arg(have.width())
        .arg(have.height());
}

// The part of w (in its own coordinates) that its ancestors up to the window
// leave on screen; a widget placed outside its parent is not seen at all.
inline QRect visibleRect(const QWidget* w)
{
    QRect r = w->rect();
    for (const QWidget* p = w->parentWidget(); p && !r.isEmpty(); p = p->parentWidget()) {
        r &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
        if (p->isWindow())
            break;
    }
    return r;
}

inline bool fits(QSize need, QSize have)
{
    return need.width() <= have.width() && need.height() <= have.height();
}

inline void checkLabel(QLabel* label, QStringList& out)
{
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
        return;
    const QFontMetrics fm(label->font());
    QRect room = label->contentsRect();
    const int m = label->margin();
    room.adjust(m, m, -m, -m);
    if (label->indent() > 0)
        room.adjust(label->indent(), 0, 0, 0);
    room &= visibleRect(label);
    QSize need;
    if (label->wordWrap())
        need = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                               int(Qt::TextWordWrap | label->alignment()), text)
                   .size();
    else
        need = fm.size(Qt::TextShowMnemonic, text);
    if (!fits(need, room.size()))
        out << describe(label, text, need, room.size());
}

inline void checkButton(QAbstractButton* button, QStringList& out)
{
    const QString text = button->text();
    if (text.isEmpty())
        return;
    const QFontMetrics fm(button->font());
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = text;
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QSize need = fm.size(Qt::TextShowMnemonic, text);
    QRect room;
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
        room &= visibleRect(box);
    } else {
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        room &= visibleRect(button);
        if (!opt.icon.isNull()) {
            need.rwidth() += opt.iconSize.width() + 4;
            need.setHeight(qMax(need.height(), opt.iconSize.height()));
        }
    }
    if (!fits(need, room.size()))
        out << describe(button, text, need, room.size());
}

inline void checkGroupBox(QGroupBox* box, QStringList& out)
{
    const QString title = box->title();
    if (title.isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = title;
    opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    if (box->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const QSize need = QFontMetrics(box->font()).size(Qt::TextShowMnemonic, title);
    // The style places the title from its own text width; it is clipped
    // when that runs past the box's right edge.
    const QRect seen = visibleRect(box);
    const QSize have(qMin(box->width(), seen.right() + 1) - label.left(), label.height());
    if (!fits(need, have))
        out << describe(box, title, need, have);
}

// Every item of a combo box, as the closed box shows the chosen one.
inline void checkComboBox(QComboBox* combo, QStringList& out)
{
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                QStyle::SC_ComboBoxEditField, combo);
    room &= visibleRect(combo);
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        QSize need = fm.size(Qt::TextSingleLine, text);
        if (!combo->itemIcon(i).isNull())
            need.rwidth() += combo->iconSize().width() + 4;
        if (!fits(need, room.size()))
            out << describe(combo, text, need, room.size());
    }
}

inline void checkTabBar(QTabBar* bar, QStringList& out)
{
    const QFontMetrics fm(bar->font());
    const int pad = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    for (int i = 0; i < bar->count(); ++i) {
        const QString text = bar->tabText(i);
        if (text.isEmpty())
            continue;
        const QSize need(fm.horizontalAdvance(text) + pad, fm.height());
        const QRect tab = bar->tabRect(i);
        // A tab that runs past the bar's end is cut off as well.
        const QSize have(qMin(tab.width(), bar->width() - tab.left()), tab.height());
        if (!fits(need, have))
            out << describe(bar, text, need, have);
    }
}

inline void checkShown(QWidget* root, QStringList& out, bool withCombos)
{
    const auto widgets = root->findChildren<QWidget*>();
    QList<QWidget*> all{root};
    all += widgets;
    for (QWidget* w : std::as_const(all)) {
        if (w != root && !w->isVisibleTo(root))
            continue;
        if (!w->isVisible() || visibleRect(w).isEmpty())
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, out);
        else if (auto* button = qobject_cast<QPushButton*>(w))
            checkButton(button, out);
        else if (auto* box = qobject_cast<QCheckBox*>(w))
            checkButton(box, out);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            checkGroupBox(group, out);
        else if (auto* bar = qobject_cast<QTabBar*>(w))
            checkTabBar(bar, out);
        else if (auto* combo = qobject_cast<QComboBox*>(w); combo && withCombos)
            checkComboBox(combo, out);
    }
}

// The stacked widgets under root that no other stacked widget below root
// contains; nested ones are reached through their pages.
inline QList<QStackedWidget*> outerStacks(QWidget* root)
{
    QList<QStackedWidget*> result;
    const auto stacks = root->findChildren<QStackedWidget*>();
    for (QStackedWidget* stack : stacks) {
        bool nested = false;
        for (QWidget* p = stack->parentWidget(); p && p != root; p = p->parentWidget())
            nested = nested || qobject_cast<QStackedWidget*>(p);
        if (!nested)
            result << stack;
    }
    return result;
}

// Every page of every stacked or tab widget under root (nested ones too),
// one after the other; the current pages are put back afterwards. Combo box
// items are measured only when withCombos is set.
inline QStringList clippedTexts(QWidget* root, bool withCombos = false)
{
    QStringList out;
    checkShown(root, out, withCombos);
    const QList<QStackedWidget*> stacks = outerStacks(root);
    for (QStackedWidget* stack : stacks) {
        if (!stack->isVisibleTo(root) && stack != root)
            continue;
        const int current = stack->currentIndex();
        for (int i = 0; i < stack->count(); ++i) {
            stack->setCurrentIndex(i);
            QApplication::processEvents();
            out += clippedTexts(stack->widget(i), withCombos);
        }
        stack->setCurrentIndex(current);
        QApplication::processEvents();
    }
    out.removeDuplicates();
    return out;
}

} // namespace TextFit
