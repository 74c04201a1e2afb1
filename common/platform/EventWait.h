#pragma once
// Waiting on the calling thread's Qt event loop for something that others do (the window system
// shows a window, a page is drawn, another process moves the pointer): the loop runs until a
// condition holds, for a bounded time, so that a slow machine only makes the wait longer.
#include <functional>

namespace lecture {

// Runs the event loop until done() holds or boundMs has passed; returns done().
bool RunEventsUntil(const std::function<bool()>& done, long boundMs);

}  // namespace lecture
