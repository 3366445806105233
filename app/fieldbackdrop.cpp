/*
 * Caches the pixels that the parents paint beneath a field so that the field can repaint alone. An
 * event filter on the field copies those pixels from the window's backing store during its first
 * paint that covers the whole field, then marks the field opaque and puts the copy back at each
 * later paint. Filters on every ancestor up to the window drop the copy when anything beneath may
 * change, and a later full paint captures it again.
 */
#include "app/fieldbackdrop.h"

#include <QBackingStore>
#include <QEvent>
#include <QGroupBox>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace
{

// Events after which the pixels beneath the field may differ.
bool changesBeneath(QEvent::Type type)
{
    // Applied only to the ancestors' events; the field's own events are sorted in eventFilter with
    // a shorter list, since the field paints its own palette, font and children.
    switch (type) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        return true;
    default:
        return false;
    }
}

// Titles are gathered from the field upward, so comparing two lists also catches a changed title
// in any group box of the chain.
QList<QString> groupTitles(const QList<QPointer<QWidget>>& ancestors)
{
    QList<QString> titles;
    for (const QPointer<QWidget>& a : ancestors)
        if (auto* group = qobject_cast<QGroupBox*>(a.data()))
            titles.append(group->title());
    return titles;
}

} // namespace

FieldBackdrop* FieldBackdrop::install(QWidget* field)
{
    if (!field)
        return nullptr;
    // A backdrop already installed is a direct child, so repeated calls return it rather than
    // adding a second filter.
    if (auto* existing = field->findChild<FieldBackdrop*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FieldBackdrop(field);
}

FieldBackdrop::FieldBackdrop(QWidget* field) : QObject(field), m_field(field)
{
    m_field->installEventFilter(this);
    watchAncestors();
}

void FieldBackdrop::watchAncestors()
{
    // The old chain's filters are removed first, so an earlier ancestor no longer drops the copy;
    // the walk includes the window itself and stops there.
    for (const QPointer<QWidget>& a : std::as_const(m_ancestors))
        if (a)
            a->removeEventFilter(this);
    m_ancestors.clear();
    for (QWidget* a = m_field->parentWidget(); a; a = a->parentWidget()) {
        a->installEventFilter(this);
        m_ancestors.append(a);
        if (a->isWindow())
            break;
    }
}

bool FieldBackdrop::overlappedFromBeneath() const
{
    // Siblings before a widget in its parent's child list lie beneath it.
    const QWidget* w = m_field;
    // The field's rectangle is expressed in window coordinates, the same space as each sibling's
    // rectangle below.
    QRect area = m_field->rect();
    area.moveTo(m_field->mapTo(m_field->window(), QPoint(0, 0)));
    while (w && !w->isWindow()) {
        const QWidget* parent = w->parentWidget();
        // children() is in stacking order with the lowest first, so the loop stops at w itself and
        // never examines the siblings above it.
        for (const QObject* o : parent->children()) {
            if (o == w)
                break;
            const auto* sibling = qobject_cast<const QWidget*>(o);
            if (!sibling || sibling->isHidden() || sibling->isWindow())
                continue;
            QRect r = sibling->rect();
            r.moveTo(sibling->mapTo(m_field->window(), QPoint(0, 0)));
            if (r.intersects(area))
                return true;
        }
        w = parent;
    }
    return false;
}

bool FieldBackdrop::capture(const QPaintEvent* event)
{
    // Only a paint of the whole field shows everything beneath it.
    if (!(QRegion(m_field->rect()) - event->region()).isEmpty())
        return false;
    QWidget* window = m_field->window();
    // A field inside a native child is not drawn into the window's backing store, so its pixels
    // there would not be the ones beneath it.
    if (m_field->nativeParentWidget() != window || overlappedFromBeneath())
        return false;
    QBackingStore* store = window->backingStore();
    // dynamic_cast yields null when the backing store paints into something other than a QImage,
    // and then nothing is cached.
    auto* image = store ? dynamic_cast<QImage*>(store->paintDevice()) : nullptr;
    if (!image || image->isNull())
        return false;
    const qreal ratio = image->devicePixelRatio();
    const QPoint at = m_field->mapTo(window, QPoint(0, 0));
    // Example: a field at (10, 20) of 100 by 30 with a ratio of 2 covers the device rectangle at
    // (20, 40) of 200 by 60.
    const QRect device(QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio)),
                       QSize(qRound(m_field->width() * ratio), qRound(m_field->height() * ratio)));
    if (!image->rect().contains(device))
        return false;
    m_backdrop = image->copy(device);
    m_backdrop.setDevicePixelRatio(ratio);
    m_titles = groupTitles(m_ancestors);
    // Being opaque makes Qt skip painting the parents beneath the field, which is the gain; the
    // copy stands in for them from now on.
    m_field->setAttribute(Qt::WA_OpaquePaintEvent, true);
    return true;
}

void FieldBackdrop::drop()
{
    if (m_backdrop.isNull())
        return;
    m_backdrop = QImage();
    // Clearing the attribute before update() makes the next paint draw the parents again, and that
    // full paint captures a fresh copy.
    m_field->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_field->update();
}

bool FieldBackdrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_field) {
        if (type == QEvent::Paint) {
            const auto* paint = static_cast<QPaintEvent*>(event);
            if (m_backdrop.isNull()) {
                // The filter sees the paint before the field's own handler does, and at that point
                // the parents' pixels are already in the backing store.
                capture(paint);
            } else {
                QPainter painter(m_field);
                // Source mode replaces the pixels instead of blending them, because the store
                // still holds the field's previous text at that place.
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.setClipRegion(paint->region());
                painter.drawImage(QPointF(0, 0), m_backdrop);
            }
            return false; // the field paints itself on top
        }
        // The field's own palette, font, state and children are painted by
        // it, on top of the copy; where it sits and what lies beneath are not.
        switch (type) {
        case QEvent::ParentChange:
            drop();
            // The field now has other ancestors, so the chain is watched anew after dropping.
            watchAncestors();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::StyleChange:
        case QEvent::ZOrderChange:
        case QEvent::LayoutDirectionChange:
            drop();
            break;
        default:
            break;
        }
        return false;
    }
    if (changesBeneath(type)) {
        drop();
        if (type == QEvent::ParentChange)
            watchAncestors();
    } else if (type == QEvent::Paint && !m_backdrop.isNull() && qobject_cast<QGroupBox*>(watched) &&
               groupTitles(m_ancestors) != m_titles) {
        drop();
    }
    return false;
}
