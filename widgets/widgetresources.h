#pragma once
// The touch widgets' images (":/misc/...", ":/arrows/...") live in a static
// library; this pulls the compiled-in resource into the program once.
#include <QtGlobal>

inline void initWidgetResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(widgets);
        return true;
    }();
    Q_UNUSED(done);
}
