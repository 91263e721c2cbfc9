#pragma once
// The program's start: options, settings, scenario, servers, and stopping
// on a time limit, on SIGTERM/SIGINT or on request.
#include <QStringList>

namespace portalsim {

int runPortalSim(int argc, char **argv);

} // namespace portalsim
