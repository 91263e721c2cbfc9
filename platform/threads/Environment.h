#pragma once
// The process's environment, made complete in this one place at the very
// start, before any thread of the process starts: the window system
// (headless when there is no display), the device scale, the camera
// framework's registry and the browser engine's flags. Nothing changes the
// environment later: another thread's getenv (the font configuration read
// ahead, a library's own threads) would read what a change frees.
namespace tide {

void prepareEnvironment(bool forceOffscreen, double scale = 2.0);

} // namespace tide
