// The stop signals of the process (SIGINT and SIGTERM): blocked in every thread, and received
// by one watcher thread alone, which closes the console as its exit key does. Called on the
// main thread before any other thread is made (block_stop_signals), then once the server has
// started (watch_stop_signals). Nothing throws but std::system_error from the thread.
#pragma once

#include <csignal>
#include <memory>

namespace tav {

class window_component;

// Blocks the stop signals in the calling thread, and so in every thread it creates from now
// on; answers the set, for the watcher.
sigset_t block_stop_signals();

// A detached thread that waits for one of the signals and then closes the console, at once,
// whatever its input is doing: waiting for a line at a terminal, on a pipe whose writer stays
// silent, or after the end of its input (no terminal, as under CI or a service manager).
void watch_stop_signals(sigset_t signals, std::shared_ptr<window_component> window);

} // namespace tav
