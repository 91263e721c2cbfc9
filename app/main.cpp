/*
 * Passes the command line to runTide and exits with the status it returns.
 */
#include "app/Launch.h"

int main(int argc, char **argv)
{
    return runTide(argc, argv);
}
