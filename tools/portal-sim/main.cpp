/*
 * Hands the command line to runPortalSim and returns its exit status unchanged.
 */
#include "SimMain.h"

int main(int argc, char **argv)
{
    return portalsim::runPortalSim(argc, argv);
}
