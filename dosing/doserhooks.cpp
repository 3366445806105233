// Placeholders for the doser logic's part of the kernel pass and the doser
// setup, so that the kernel loop runs before the doser logic is merged. The
// doser logic (dosing/) defines these four in its own files: delete this file
// when merging it.
#include "app/line.h"

void Line::processDosers() {}
void Line::connectDoserAlarms(VELK21Device*) {}
void Line::connectOperatorCommands() {}
void Line::showConnectionRestored(int, const QString&) {}
