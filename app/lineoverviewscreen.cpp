// A line of several dosers on the screen: the overview page (first page),
// the choice of the doser that the main page, its controller panel and the
// shift chart show and command, the way back to the overview, and the
// overview's "stop all". With one doser none of this is built. GUI thread
// only; the line is reached through LineCore::call() and the station's
// queued announcements, as on the main page.
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include "access/accesssession.h"
#include "app/mainwindow.h"
#include "line/linecore.h"
#include "station/linestop.h"
#include "station/shiftchartmodel.h"
#include "ui/accessbutton.h"
#include "ui/controllerpanel.h"
#include "ui/lineoverview.h"
#include "ui/shiftchartpage.h"
#include "ui_mainwindow.h"
#include "widgets/commandtabbutton.h"

namespace
{
// The right column of the main page on a line of several dosers: the shift
// chart, the reports and the way back to the overview, each a finger-sized
// button between the status lines and the service button.
constexpr QRect kChartButtonGeometry{780, 338, 236, 62};
constexpr QRect kReportsButtonGeometry{780, 406, 236, 62};
constexpr QRect kOverviewButtonGeometry{780, 474, 236, 62};
constexpr int kOverviewButtonPoints = 16;
constexpr int kBackIconSize = 40;
} // namespace

void MainWindow::buildLineOverview()
{
    m_overview = new LineOverview;
    m_overview->setObjectName(QStringLiteral("lineOverview"));
    QStringList names;
    for (int j = 0; j < m_core->doserCount(); ++j)
        names << LineCore::doserName(j);
    m_overview->setDosers(names);
    ui->lineTabWidget->addTab(m_overview, QStringLiteral("overview_tab"));

    // The main page's right column makes room for the way back.
    if (CommandTabButton* chart = m_shiftChart->openButton())
        chart->setGeometry(kChartButtonGeometry);
    ui->reportsButton->setGeometry(kReportsButtonGeometry);
    m_overviewButton = new CommandTabButton(ui->main_tab);
    m_overviewButton->setObjectName(QStringLiteral("showOverviewTab"));
    m_overviewButton->setGeometry(kOverviewButtonGeometry);
    QFont font = ui->reportsButton->font();
    font.setPointSize(kOverviewButtonPoints);
    m_overviewButton->setFont(font);
    m_overviewButton->setFocusPolicy(Qt::NoFocus);
    m_overviewButton->setIcon(QIcon(QStringLiteral(":/images/shift_left.png")));
    m_overviewButton->setIconSize(QSize(kBackIconSize, kBackIconSize));
    m_overviewButton->setTabWidget(ui->lineTabWidget);
    m_overviewButton->setTabNumber(uint(ui->lineTabWidget->indexOf(m_overview)));

    connect(m_overview, &LineOverview::doserChosen, this, &MainWindow::chooseDoser);
    connect(m_overview, &LineOverview::stopAllRequested, this, &MainWindow::stopAllDosers);

    // The tiles follow the same announcements as the main page.
    connect(m_station, &DoserStation::doserChanged, m_overview, &LineOverview::showSnapshot);
    connect(m_station, &DoserStation::freshnessChanged, m_overview,
            [this](int doser, bool, const QDateTime&, const DoserSnapshot& s) {
                m_overview->showSnapshot(doser, s);
            });
    connect(m_station, &DoserStation::stateTextChanged, m_overview, &LineOverview::setStateText);
    connect(m_station, &DoserStation::errorReported, m_overview,
            [this](int doser, qint32 code, const QString& text) {
                // a lost link is the connection's word, not an alarm
                if (code != DoserStation::noLinkErrorCode)
                    m_overview->setAlarm(doser, text);
            });
    connect(m_station, &DoserStation::errorCleared, m_overview,
            [this](int doser) { m_overview->setAlarm(doser, QString()); });

    // The panel button belongs to the chosen doser's pages, not to the
    // overview.
    connect(ui->lineTabWidget, &QTabWidget::currentChanged, this, [this] {
        ui->showDoserTab->setVisible(ui->lineTabWidget->currentWidget() != m_overview);
    });
    m_shiftChart->setDoserName(LineCore::doserName(m_chosenDoser));
    retranslateLineOverview();
    ui->lineTabWidget->setCurrentWidget(m_overview);
}

void MainWindow::retranslateLineOverview()
{
    if (!m_overview)
        return;
    m_overviewButton->setText(tr("обзор линии"));
    QStringList names;
    for (int j = 0; j < m_core->doserCount(); ++j)
        names << LineCore::doserName(j);
    m_overview->renameDosers(names);
    m_shiftChart->setDoserName(LineCore::doserName(m_chosenDoser));
}

void MainWindow::showLineOverview()
{
    if (m_overview)
        ui->lineTabWidget->setCurrentWidget(m_overview);
}

void MainWindow::chooseDoser(int doser)
{
    if (doser < 0 || doser >= m_shown.size())
        return;
    m_chosenDoser = doser;
    for (DoserWidget& b : doserWidgets)
        b.doser = doser;
    for (int j = 0; j < controllerPanelList.size(); ++j)
        controllerPanelList.at(j)->setVisible(j == doser);
    // The page shows the doser's last state at once, from a snapshot taken
    // on the line's thread; its announcements keep it current from here on.
    const DoserSnapshot s = m_core->snapshot(doser);
    showDoser(doser, s);
    showFreshness(doser, s.freshness);
    m_stateShown[doser].applyTo(qobject_cast<QLabel*>(doserWidget(doser, B358_STATE)));
    m_shiftChartModel->followDoser(doser, s);
    m_shiftChart->setDoserName(LineCore::doserName(doser));
    if (m_overview)
        m_overview->setChosen(doser);
    ui->lineTabWidget->setCurrentWidget(ui->main_tab);
}

void MainWindow::stopAllDosers()
{
    const AccessSession* access = ui->accessLevel->session();
    if (!access->canStopAllDosers()) {
        showWarning(tr("остановить все дозаторы может только технолог или наладчик"));
        return;
    }
    if (!askQuestion(tr("остановить все работающие дозаторы?")))
        return;
    // The question keeps the event loop running: the level may have changed.
    if (!access->canStopAllDosers())
        return;
    const QString actor = AccessSession::levelRecordName(access->level());
    const QList<LineStop::Outcome> outcomes = m_core->call(
        [station = m_station, actor] { return LineStop::stopWorking(*station, actor); });
    if (outcomes.isEmpty()) {
        showWarning(tr("ни один дозатор не работает"));
        return;
    }
    QStringList refused;
    for (const LineStop::Outcome& o : outcomes)
        if (!o.refusal.isEmpty())
            refused << (LineCore::doserName(o.doser) + QStringLiteral(": ") + o.refusal)
                           .toHtmlEscaped();
    if (!refused.isEmpty())
        showWarning(refused.join(QStringLiteral("<br>")));
}
