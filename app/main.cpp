// Entry of the operator station: application-wide settings, the main window,
// its initialisation once on screen, and the event loop. SIGTERM and SIGINT
// close the window as its own close does (the exit line in the event log,
// "offline" on the plant network), then the application ends.
#include <QApplication>
#include <QCursor>
#include <QLoggingCategory>
#include <clocale>

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "line/linecore.h"
#include "platform/eventdispatcher.h"
#include "platform/logrules.h"
#include "platform/terminationsignals.h"
#include "storage/clockjumpwatcher.h"
#include "storage/sitefilewatcher.h"

namespace
{
void setCharacterLocale()
{
#ifdef Q_OS_WIN
    std::setlocale(LC_CTYPE, "Russian_Russia.1251");
#else
    if (!std::setlocale(LC_CTYPE, "ru_RU.UTF-8"))
        std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
}
Q_LOGGING_CATEGORY(lcMain, "line.app.main")
} // namespace

int main(int argc, char* argv[])
{
    // --help, --version and wrong arguments end here, before any window.
    if (const int exitCode = CommandLine::handle(argc, argv); exitCode >= 0)
        return exitCode;
    LogRules::applyDefault();
    setCharacterLocale();
    EventDispatcher::chooseBeforeApplication();
    QApplication app(argc, argv);
    StationLook::applyToApplication();
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));

    int result = 0;
    {
        // The line as the site sets it up (line.ini); a bad file leaves it
        // without dosers: nothing is polled until the file is mended.
        LineConfig config = LineConfig::site();
        QString lineIniError;
        config.readLineIni(&lineIniError);
        MainWindow window(config);
        // Before anything can open a nested event loop (the start-up boxes):
        // a signal that comes during them is handled there.
        bool stopping = false;
        TerminationSignals terminationSignals;
        QObject::connect(&terminationSignals, &TerminationSignals::received, &window,
                         [&window, &stopping](int signalNumber) {
                             if (stopping)
                                 return;
                             stopping = true;
                             qCInfo(lcMain).noquote()
                                 << TerminationSignals::name(signalNumber) << "received: stopping";
                             window.close();
                             // Also ends the loops of open boxes, and the
                             // main loop when other windows are still open.
                             QCoreApplication::exit(0);
                         });
        // Site files changed outside the station and changes of the clock
        // go to the event log; the station's own writes of the site files
        // are known from here on.
        SiteFileWatcher siteFiles(window.line()->config().settingsDir,
                                  window.line()->config().dataDir);
        ClockJumpWatcher clockJumps;
        StationLook::applyToWindow(&window);
        window.loadLanguageSetting();
        window.show();
        window.initAfterShow();
        const auto log = [&window](const QString& text) { window.line()->log(text); };
        QObject::connect(&siteFiles, &SiteFileWatcher::logLine, &window, log);
        QObject::connect(&clockJumps, &ClockJumpWatcher::logLine, &window, log);
        siteFiles.start();
        clockJumps.start();
        if (!lineIniError.isEmpty()) {
            window.line()->log(lineIniError);
            window.showWarning(lineIniError);
        }
        // A stop asked for during the start-up has ended its boxes' loops;
        // the main loop would not see it any more.
        if (!stopping)
            result = app.exec();
    }
    return result;
}
