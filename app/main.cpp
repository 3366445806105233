// Entry of the operator station: application-wide settings, the main window,
// its initialisation once on screen, and the event loop.
#include <QApplication>
#include <QCursor>
#include <clocale>

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "app/stationlook.h"
#include "platform/eventdispatcher.h"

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
} // namespace

int main(int argc, char* argv[])
{
    // --help, --version and wrong arguments end here, before any window.
    if (const int exitCode = CommandLine::handle(argc, argv); exitCode >= 0)
        return exitCode;
    setCharacterLocale();
    EventDispatcher::chooseBeforeApplication();
    QApplication app(argc, argv);
    StationLook::applyToApplication();
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));

    int result = 0;
    {
        MainWindow window;
        StationLook::applyToWindow(&window);
        window.loadLanguageSetting();
        window.show();
        window.initAfterShow();
        result = app.exec();
    }
    return result;
}
