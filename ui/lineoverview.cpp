/*
 * Draws one DoserTile per doser of a line in a two-column grid and redraws each tile from the last
 * snapshot the station sent. setDosers builds the tiles together with a parallel list of empty
 * snapshots, so m_tiles and m_snapshots always have the same length. showSnapshot stores a
 * snapshot at the doser's index and redraws only that tile. Tile taps and the stop-all button are
 * only forwarded as signals. A language change retranslates the form and redraws every tile from
 * the stored snapshots.
 */
#include "ui/lineoverview.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

#include "station/dosertexts.h"
#include "ui_lineoverview.h"
#include "widgets/dosertile.h"

namespace
{
QString clockText(const QDateTime& time)
{
    return time.toString(QStringLiteral("hh:mm:ss"));
}
} // namespace

LineOverview::LineOverview(QWidget* parent) : QWidget(parent), ui(new Ui::LineOverviewForm)
{
    ui->setupUi(this);
    m_grid = new QGridLayout(ui->tileArea);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kTileSpacing);
    connect(ui->stopAllButton, &QPushButton::clicked, this, &LineOverview::stopAllRequested);
}

LineOverview::~LineOverview()
{
    delete ui;
}

QPushButton* LineOverview::stopAllButton() const
{
    return ui->stopAllButton;
}

void LineOverview::setDosers(const QStringList& names)
{
    // The old tiles are deleted, not just taken out of the grid, and their snapshots are dropped
    // with them.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    m_snapshots.clear();
    // Tiles as high as the largest line's rows allow: a smaller line keeps
    // the size and leaves the rest of the area free below.
    const int rows = (kMaxDosers + kColumns - 1) / kColumns;
    // With 8 dosers in 2 columns there are 4 rows, so an area 400 px high gives (400 - 3*8) / 4 =
    // 94 px per tile. The height comes from the area's size at the moment of this call.
    const int tileHeight = (ui->tileArea->height() - (rows - 1) * kTileSpacing) / rows;
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnStretch(c, 1);
    m_grid->setAlignment(Qt::AlignTop);
    for (int j = 0; j < names.size(); ++j) {
        auto* tile = new DoserTile(ui->tileArea);
        tile->setObjectName(QStringLiteral("doserTile_%1").arg(j + 1));
        tile->setName(names.at(j));
        tile->setFixedHeight(tileHeight);
        // The index is captured by value, so each tile reports its own position in the names list.
        connect(tile, &DoserTile::clicked, this, [this, j] { emit doserChosen(j); });
        // Tile j goes to row j / 2 and column j % 2, so tile 5 lands in row 2, column 1.
        m_grid->addWidget(tile, j / kColumns, j % kColumns);
        m_tiles.append(tile);
        m_snapshots.append(DoserSnapshot{});
        showTile(j);
    }
}

void LineOverview::renameDosers(const QStringList& names)
{
    for (int j = 0; j < m_tiles.size() && j < names.size(); ++j)
        m_tiles.at(j)->setName(names.at(j));
}

QString LineOverview::connectionText(const DoserFreshness& f)
{
    switch (f.reason()) {
    case DoserFreshness::Reason::Current:
        return tr("связь есть");
    case DoserFreshness::Reason::ConnectionLost:
        return tr("нет связи с %1").arg(clockText(f.lostSince()));
    // Any reason other than current or connection lost shows the time of the last good reading, or
    // says that none has arrived yet.
    default:
        return f.lastGoodReading().isValid()
                   ? tr("данные на %1").arg(clockText(f.lastGoodReading()))
                   : tr("данные не получены");
    }
}

void LineOverview::showSnapshot(int doser, const DoserSnapshot& snapshot)
{
    // A doser index outside the tiles is ignored, because showTile() indexes both lists with at().
    if (doser < 0 || doser >= m_tiles.size())
        return;
    m_snapshots[doser] = snapshot;
    showTile(doser);
}

void LineOverview::showTile(int doser)
{
    // Every caller passes an index inside m_tiles, and m_snapshots has the same length.
    DoserTile* tile = m_tiles.at(doser);
    const DoserSnapshot& s = m_snapshots.at(doser);
    const DoserInfo& r = s.record;
    const QString unit = DoserTexts::unitName(r.weightUnit);
    tile->setWeights(DoserTexts::fixed(r.weight, r.decimalDigits) + QLatin1Char(' ') + unit,
                     tr("доза %1 %2").arg(DoserTexts::fixed(r.doseWeight, r.decimalDigits), unit));
    tile->setWorking(r.isWorking);
    tile->setConnection(connectionText(s.freshness), s.freshness.isCurrent());
    tile->setNotCurrent(!s.freshness.isCurrent());
}

void LineOverview::setStateText(int doser, const QString& text)
{
    if (DoserTile* t = tile(doser))
        t->setStateText(text);
}

void LineOverview::setAlarm(int doser, const QString& text)
{
    if (DoserTile* t = tile(doser))
        t->setAlarm(text);
}

void LineOverview::setChosen(int doser)
{
    for (int j = 0; j < m_tiles.size(); ++j)
        m_tiles.at(j)->setChosen(j == doser);
}

void LineOverview::setStopAllAllowed(bool allowed)
{
    ui->stopAllButton->setEnabled(allowed);
}

void LineOverview::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        for (int j = 0; j < m_tiles.size(); ++j)
            showTile(j);
    }
    QWidget::changeEvent(event);
}
