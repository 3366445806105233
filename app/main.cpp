// Entry of the operator station: application-wide settings, the main window,
// its initialisation once on screen, and the event loop.
#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QStyleFactory>
#include <clocale>

#include "app/commandline.h"
#include "app/mainwindow.h"
#include "platform/eventdispatcher.h"

namespace
{
const char* const checkBoxStyleSheet =
    "QCheckBox::indicator { width: 32px; height: 32px; }"
    "QCheckBox::indicator:unchecked { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:unchecked:hover { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:unchecked:pressed { image: url(:/images/unchecked.png); }"
    "QCheckBox::indicator:checked { image: url(:/images/check.png); }"
    "QCheckBox::indicator:checked:hover { image: url(:/images/check.png); }"
    "QCheckBox::indicator:checked:pressed { image: url(:/images/check.png); }";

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
    // The pictures live in a static library: register them explicitly.
    Q_INIT_RESOURCE(line);

    QFont appFont = QApplication::font();
    appFont.setPointSize(14);
    QApplication::setFont(appFont);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setOverrideCursor(QCursor(Qt::CrossCursor));

    int result = 0;
    {
        MainWindow window;
        window.setStyleSheet(QString::fromLatin1(checkBoxStyleSheet));
        window.loadLanguageSetting();
        window.show();
        window.initAfterShow();
        result = app.exec();
    }
    return result;
}
