#pragma once
// Moving the manual scheduler's time in tests. The program's time-outs run on
// that time, so a test that moves it while a request is still on its way to
// a slow server could let the request time out before the server has really
// had the time to answer. These helpers move it no faster than real time
// while a request is under way.
#include "TestSupport.h"

#include <QtGlobal>
#include <functional>

namespace tide::test {

// Moves the manual scheduler (and a pinned clock) on by ms, one frame of at
// most frameMs at a time, handling the events of each frame. While a request
// to the network is under way, a frame waits until its length has really
// passed or the request has ended.
void advanceTime(qint64 ms, qint64 frameMs = 16);

// Moves time on frame by frame, as above, until the condition holds; false
// when it does not within ms of real time.
bool advanceTimeUntil(const std::function<bool()> &condition, int ms = kWaitMs);

// Runs the event loop, without moving the manual time, until no request to
// the network is under way (at most ms of real time).
bool waitForQuietNetwork(int ms = kWaitMs);

} // namespace tide::test
