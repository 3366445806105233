#pragma once
// FieldBackdrop: lets a field whose text changes many times a second (the
// live weight) repaint alone. A field that is not opaque makes every
// repaint of it paint its parents first (the group box frame and title, the
// tab page), though nothing of them changed. On the field's first complete
// paint the pixels its parents left beneath it are copied from the window's
// backing store; from then on the field is opaque and each of its paints
// starts by putting that copy back, so the screen looks exactly as before.
// The copy is dropped (the field is transparent again and repaints whole)
// whenever what lies beneath may change: the field or an ancestor moved or
// resized, or changed palette, style, font, enabled state or parent, a group
// box ancestor changed its title, or an ancestor got or lost children. A
// field with a visible sibling beneath it that overlaps it when it would be
// copied, or in a window whose backing store is no image, is not cached.
//
// Thread affinity: GUI thread. Ownership: a child of the field (goes with
// it); watches the field's ancestors through event filters, owns nothing else.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QPaintEvent;
class QWidget;

class FieldBackdrop : public QObject
{
    Q_OBJECT
public:
    // Installs the backdrop on the field (once; a second call returns the
    // first one).
    static FieldBackdrop* install(QWidget* field);

    // The field paints from the copy (it is opaque).
    bool isCaching() const { return !m_backdrop.isNull(); }
    // The copy of what lies beneath the field (null while not caching); a
    // new copy has a new cacheKey().
    const QImage& image() const { return m_backdrop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FieldBackdrop(QWidget* field);
    void watchAncestors();
    // Copies the pixels beneath the field during its paint event; false when
    // they cannot be known.
    bool capture(const QPaintEvent* event);
    void drop();
    bool overlappedFromBeneath() const;

    QWidget* m_field;
    QList<QPointer<QWidget>> m_ancestors;
    QList<QString> m_titles; // titles of the group box ancestors at the capture
    QImage m_backdrop;
};
