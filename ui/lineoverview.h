#pragma once
// LineOverview: the first page of a line of several dosers. One tile per
// doser (DoserTile: name, current weight, dose weight, state, connection,
// active alarm; values that are not current marked as on the main page) in
// a grid of two columns that holds up to eight, and the "stop all" button
// (its enabling is the owner's, by access level). A tap on a tile asks for
// that doser's page (doserChosen); the button asks for the stop
// (stopAllRequested): the questions and the commands are the owner's.
//
// Fed only with what the station announces (snapshots, state texts, alarm
// texts), never polling. Thread affinity: GUI thread only. Ownership: owns
// its form and the tiles; keeps a copy of each doser's last snapshot for
// the texts it draws again after a language change.
#include <QList>
#include <QWidget>

#include "station/dosersnapshot.h"

class DoserTile;
class QGridLayout;
class QPushButton;

namespace Ui
{
class LineOverviewForm;
}

class LineOverview : public QWidget
{
    Q_OBJECT
public:
    // Largest line the grid is laid out for, and its columns.
    static constexpr int kMaxDosers = 8;
    static constexpr int kColumns = 2;
    // Spacing between the tiles.
    static constexpr int kTileSpacing = 8;

    explicit LineOverview(QWidget* parent = nullptr);
    ~LineOverview() override;

    // One tile per name, in doser order (earlier tiles go).
    void setDosers(const QStringList& names);
    // The dosers' names again (another language).
    void renameDosers(const QStringList& names);
    int tileCount() const { return int(m_tiles.size()); }
    DoserTile* tile(int doser) const { return m_tiles.value(doser, nullptr); }
    QPushButton* stopAllButton() const;

    // The station's announcements of the doser.
    void showSnapshot(int doser, const DoserSnapshot& snapshot);
    void setStateText(int doser, const QString& text);
    // The active alarm's text; empty when none is active.
    void setAlarm(int doser, const QString& text);
    // The doser whose page was shown last (framed).
    void setChosen(int doser);
    void setStopAllAllowed(bool allowed);

    // The connection's text of a doser's freshness, as the tile shows it.
    static QString connectionText(const DoserFreshness& freshness);

signals:
    void doserChosen(int doser);
    void stopAllRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showTile(int doser);

    Ui::LineOverviewForm* ui = nullptr;
    QGridLayout* m_grid = nullptr;
    QList<DoserTile*> m_tiles;
    QList<DoserSnapshot> m_snapshots;
};
