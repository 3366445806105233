#pragma once
// LiveField: a cheap way to show a value that changes many times a second in
// a line edit that only displays it (the live weight and the counters of the
// main screen). The field stays what it is - its text(), accessible names,
// font, palette, stale marking and touch handling do not change - but while
// it merely shows its text it is drawn without QLineEdit's own paint: the
// frame (what lies beneath the field, copied by its FieldBackdrop, with the
// style's line edit panel drawn over it) is rendered once and put back with
// one copy, and only the text is drawn, from a text layout kept for the
// current text, at the place and in the colour QLineEdit draws it. Whatever
// this path does not draw is left to QLineEdit: focus, cursor or selection,
// a placeholder, a text wider than the field, echo modes other than Normal,
// right-to-left text or layout, an input mask, actions, and any paint while
// the backdrop is not known.
//
// setText() sets the field's text and paints the field at once, instead of
// posting an update that costs the event loop one more pass.
//
// Thread affinity: GUI thread. Ownership: a child of the field (goes with
// it); owns the frame image and the text layout. The backdrop belongs to the
// field (FieldBackdrop, installed with this).
#include <QFont>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStyle>
#include <QTextLayout>

class FieldBackdrop;
class QLineEdit;
class QPaintEvent;

class LiveField : public QObject
{
    Q_OBJECT
public:
    // Installs the live drawing (and the field's backdrop) on the field
    // (once; a second call returns the first one).
    static LiveField* install(QLineEdit* field);
    // The live drawing of a field; null if it has none.
    static LiveField* of(const QWidget* field);

    // Sets the field's text when it differs; a visible field whose backdrop
    // is known is painted before this returns.
    void setText(const QString& text);

    // Paints this path drew (not QLineEdit's own).
    int paintsDrawn() const { return m_paintsDrawn; }
    // Off: QLineEdit paints the field itself (to compare the two).
    void setDrawing(bool on) { m_drawing = on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LiveField(QLineEdit* field);
    // Draws the field; false when QLineEdit's own paint has to.
    bool paint(const QPaintEvent* event);
    void prepareText();

    struct FrameKey {
        QStyle::State state;
        QRect rect;
        qint64 paletteKey = 0;
        qint64 backdropKey = 0;
        int lineWidth = 0;
        QFont font;
        const QStyle* style = nullptr;
        bool operator==(const FrameKey&) const = default;
    };

    QLineEdit* m_field;
    FieldBackdrop* m_backdrop;
    QImage m_frame;
    FrameKey m_frameKey;
    // The text as laid out, with the font it was laid out in.
    QTextLayout m_layout;
    QString m_laidOutText;
    QString m_laidOutDisplay;
    QFont m_laidOutFont;
    Qt::LayoutDirection m_laidOutDirection = Qt::LeftToRight;
    int m_ascent = 0;
    int m_textHeight = 0;
    bool m_laidOut = false;
    int m_paintsDrawn = 0;
    bool m_drawing = true;
};
