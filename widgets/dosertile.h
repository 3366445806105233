#pragma once
// DoserTile: one doser of the line overview, drawn as a card that is one
// tap target as a whole: the doser's name with a lamp (lit while it works),
// its connection, its current weight and its dose weight, its state text and
// its active alarm in red. The owner sets the texts; the tile only lays
// them out, shrinks a text that is too long for its row (down to
// kMinPointSize, then elides it) and marks the values that are not current
// the way the main screen does (StaleMark: struck through and greyed, lamp
// hidden). A tap (press and release on the tile) emits clicked().
//
// Thread affinity: GUI thread only. Ownership: owns its labels; the texts
// are plain values.
#include <QAbstractButton>

class QLabel;

class DoserTile : public QAbstractButton
{
    Q_OBJECT
public:
    // Smallest tile that still takes a finger anywhere on it.
    static constexpr int kMinTouchSize = 48;
    // Smallest font a long state or alarm text is shrunk to.
    static constexpr int kMinPointSize = 9;
    // The red of an active alarm (the main screen's).
    static constexpr unsigned kAlarmRgb = 0xc01010;

    explicit DoserTile(QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const;
    // Current weight and dose weight, each with its unit.
    void setWeights(const QString& weight, const QString& dose);
    void setStateText(const QString& text);
    // The active alarm; an empty text hides the row.
    void setAlarm(const QString& text);
    // The connection's word: good (ordinary colour) or not (red).
    void setConnection(const QString& text, bool good);
    void setWorking(bool working);
    // Marks the weights, the state and the lamp as not current.
    void setNotCurrent(bool notCurrent);
    bool isNotCurrent() const { return m_notCurrent; }
    void setChosen(bool chosen);

    // The labels, for the overview's tests (fit, marking).
    QList<QLabel*> textLabels() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Fits the label's full text (kept in a property) into its width.
    void fitText(QLabel* label);
    void fitAll();
    void setFitted(QLabel* label, const QString& text);

    QLabel* m_lamp = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_connection = nullptr;
    QLabel* m_weight = nullptr;
    QLabel* m_dose = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_alarm = nullptr;
    bool m_working = false;
    bool m_notCurrent = false;
    bool m_chosen = false;
    bool m_connectionGood = false;
    bool m_connectionColoured = false;
};
