#pragma once
// The main screen's pictures (":/images/signal_good.png" and the others of
// resources/dosing.qrc) live in a static library; this pulls the compiled-in
// resource into the program once. Call it before the main form is built.
#include <QtGlobal>

inline void initDosingResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(dosing);
        return true;
    }();
    Q_UNUSED(done);
}
