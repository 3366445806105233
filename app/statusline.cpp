// The status line of the main screen, beside the access button: the clock
// with the date, and two lamps with a word each: the station's connection to
// the controller and to the plant network. GUI thread only.
#include <QLabel>
#include <utility>

#include "app/mainwindow.h"
#include "line/linecore.h"
#include "line/plantfeed.h"
#include "ui_mainwindow.h"
#include "widgets/timelabel.h"

namespace
{
// Geometry of the status rows: under the doser-parameters button, in the
// right-hand column of the screen.
constexpr int kStatusX = 780;
constexpr int kStatusY = 212;
constexpr int kStatusRowHeight = 30;
constexpr int kStatusWidth = 236;
constexpr int kLampSize = 16;
constexpr int kStatusPointSize = 12;
constexpr int kClockPointSize = 14;
// The refused-messages line may wrap into this many rows.
constexpr int kRejectedRows = 2;

const char* const kLampGood = "#2e9e3e";
const char* const kLampBad = "#d23a2a";
const char* const kLampOff = "#9a9a9a";

void setLamp(QLabel* lamp, const char* colour)
{
    lamp->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                            .arg(QLatin1String(colour))
                            .arg(kLampSize / 2));
}
} // namespace

void MainWindow::buildStatusLine()
{
    // Date and time in one line, smaller than the form's clock font so that
    // both fit the column.
    ui->timeLabel->setShowDate(true);
    QFont clockFont = ui->timeLabel->font();
    clockFont.setPointSize(kClockPointSize);
    ui->timeLabel->setFont(clockFont);

    QFont font = this->font();
    font.setPointSize(kStatusPointSize);
    const auto row = [this, &font](int index, const QString& name, QLabel** lamp, QLabel** text) {
        const int y = kStatusY + index * kStatusRowHeight;
        *lamp = new QLabel(this);
        (*lamp)->setObjectName(name + QStringLiteral("Lamp"));
        (*lamp)->setGeometry(kStatusX + 8, y + (kStatusRowHeight - kLampSize) / 2, kLampSize,
                             kLampSize);
        *text = new QLabel(this);
        (*text)->setObjectName(name);
        (*text)->setFont(font);
        (*text)->setGeometry(kStatusX + 8 + kLampSize + 8, y, kStatusWidth - kLampSize - 16,
                             kStatusRowHeight);
    };
    row(0, QStringLiteral("controllerStatus"), &controllerLamp, &controllerStatus);
    row(1, QStringLiteral("plantStatus"), &plantLamp, &plantStatus);
    // Under the plant lamp, only while the broker refused messages.
    plantRejected = new QLabel(this);
    plantRejected->setObjectName(QStringLiteral("plantRejected"));
    plantRejected->setFont(font);
    plantRejected->setWordWrap(true);
    plantRejected->setGeometry(kStatusX + 8, kStatusY + 2 * kStatusRowHeight, kStatusWidth - 8,
                               kRejectedRows * kStatusRowHeight);
    showControllerConnection(false);
    showPlantConnection(int(PlantPublisher::Connection::Off));
    showPlantRejected(0);

    // One doser on this line: its connection is the controller's.
    connect(m_station, &DoserStation::connectionLost, this,
            [this] { showControllerConnection(false); });
    connect(m_station, &DoserStation::connectionRestored, this,
            [this] { showControllerConnection(true); });
}

void MainWindow::showControllerConnection(bool ok)
{
    m_controllerOk = ok;
    // While the protocol test window has the port at settings other than
    // the line's, polling is paused and nothing is read: what the link was
    // before says nothing about it now.
    if (m_pollingPaused) {
        setLamp(controllerLamp, kLampOff);
        controllerStatus->setText(tr("контроллер: опрос приостановлен"));
        return;
    }
    setLamp(controllerLamp, ok ? kLampGood : kLampBad);
    controllerStatus->setText(ok ? tr("контроллер: связь есть") : tr("контроллер: нет связи"));
}

void MainWindow::showPlantConnection(int connection)
{
    m_plantConnection = connection;
    switch (PlantPublisher::Connection(connection)) {
    case PlantPublisher::Connection::Connected:
        setLamp(plantLamp, kLampGood);
        plantStatus->setText(tr("сеть MQTT: связь есть"));
        break;
    case PlantPublisher::Connection::NotConnected:
        setLamp(plantLamp, kLampBad);
        plantStatus->setText(tr("сеть MQTT: нет связи"));
        break;
    case PlantPublisher::Connection::Off:
        setLamp(plantLamp, kLampOff);
        plantStatus->setText(tr("сеть MQTT: выключена"));
        break;
    }
}

void MainWindow::showPlantRejected(int count)
{
    m_plantRejected = count;
    plantRejected->setText(tr("сообщения не приняты брокером: %1").arg(count));
    plantRejected->setVisible(count > 0);
}

void MainWindow::startPlantFeed()
{
    if (!m_core->startPlantFeed())
        return;
    PlantFeed* feed = m_core->plantFeed();
    connect(feed, &PlantFeed::connectionChanged, this,
            [this](PlantPublisher::Connection c) { showPlantConnection(int(c)); });
    connect(feed, &PlantFeed::rejectedCountChanged, this, &MainWindow::showPlantRejected);
    // Asked on the line's thread, where the feed lives, after the connects:
    // a later change comes as a signal.
    const auto [connection, rejected] = m_core->call([feed] {
        return std::pair<PlantPublisher::Connection, int>(feed->connection(),
                                                          feed->rejectedCount());
    });
    showPlantConnection(int(connection));
    showPlantRejected(rejected);
}
