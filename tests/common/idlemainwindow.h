#pragma once
// Test helper: the station's main window without a controller, as the
// window tests need it: LINE_STATION_HOME pointed at `home`, the station's
// look applied, both databases opened in the home's data folder, the dosers
// set up and polling stopped. Not shown. GUI thread; the caller owns the
// window.
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/mainwindow.h"
#include "common/steppedline.h"
#include "app/stationlook.h"
#include "platform/homepaths.h"
#include "station/doserstation.h"

namespace IdleMainWindow
{
// The window, or null with `why` set when the home or a database failed.
inline std::unique_ptr<MainWindow> make(const QTemporaryDir& home, QString* why)
{
    const auto fail = [why](const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return std::unique_ptr<MainWindow>();
    };
    if (!home.isValid())
        return fail("no temporary home folder");
    qputenv("LINE_STATION_HOME", home.path().toLocal8Bit());
    if (!HomePaths::ensureDir(HomePaths::dataDir()))
        return fail("the data folder could not be made");
    StationLook::applyToApplication();
    auto line = std::make_unique<MainWindow>(steppedLine());
    StationLook::applyToWindow(line.get());
    if (!line->initHistoryDatabase())
        return fail("the weight history did not open");
    if (!line->initEventLogDatabase())
        return fail("the event log did not open");
    line->setupDosers();
    line->station()->stop();
    return line;
}
} // namespace IdleMainWindow
