#pragma once
// Command line and start-up of the program.
#include <QString>
#include <QStringList>

struct LaunchOptions
{
    QString config;       // --config FILE
    QString dataDir;      // --data-dir DIR
    QString keychainDir;  // --keychain-dir DIR
    double screenInches = 4.0;  // --screen 3.5|4
    double scale = 2.0;         // --scale N
    bool offscreen = false;     // --offscreen
    int quitAfterMs = -1;       // --quit-after MS, counted from the first frame on the screen
    QString screenshot;         // --screenshot FILE (taken before quitting)
    QString scenario;           // --scenario FILE: walk the app headless, exit with its result
    QString shotDir;            // --shot-dir DIR: where the scenario's pictures go
};

// Reads the options (args[0] is the program). False with a message on a bad
// option; *exitNow is set for --help and --version.
bool parseLaunchOptions(const QStringList &args, LaunchOptions &options, QString &message, bool *exitNow = nullptr);

// Settings, sandbox and device set-up for these options, after the
// application object exists. False with a message when they cannot be used.
bool applyLaunchOptions(const LaunchOptions &options, QString &message);

// The whole program: options, application object, window, run loop.
int runTide(int argc, char **argv);

// For tests of the start: a function runTide() calls once the threads the
// start begins early are running and before the application object is made.
void setBeforeApplicationHook(void (*hook)());
