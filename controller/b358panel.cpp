// The controller panel side of B358: form, pages, hand mode and the panel's
// reactions to replies. The panel form is not built yet: these hooks are the
// places where it attaches; until then the device works without a panel.
#include "controller/b358.h"

void B358::setupPanel()
{
    // The panel's fixed size on the doser tab.
    resize(751, 545);
}

void B358::finishPanel() {}

void B358::panelReplyHook(const VELK21DataPacket&, quint32, quint32) {}

void B358::retranslatePanel() {}
