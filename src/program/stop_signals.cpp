/*
 * Turns SIGINT or SIGTERM into a console close: a blocked signal stays pending until the watcher's
 * sigwait takes it, so its default action never ends the process.
 */
#include "program/stop_signals.h"

#include "server/window_component.h"

#include <pthread.h>
#include <thread>
#include <utility>

namespace tav {

sigset_t block_stop_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

void watch_stop_signals(sigset_t signals, std::shared_ptr<window_component> window)
{
    std::thread([signals, window = std::move(window)] {
        int received = 0;
        if (sigwait(&signals, &received) == 0)
            window->close();
    }).detach();
}

} // namespace tav
