#pragma once
// Process environment that must be in place before the application object is
// made: the window system (headless when there is no display), the device
// scale and the browser engine's flags.
namespace tide {

void prepareEnvironment(bool forceOffscreen, double scale = 2.0);

} // namespace tide
