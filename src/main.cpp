// The server program: prepares the process, builds the owner entity, applies the command
// line, starts the server, runs the console on the main thread until the operator leaves
// (or SIGINT/SIGTERM closes it), stops the server and ends the process at once.
//
// Exit statuses: 0 after a normal run, help or version; 2 after an option error or an
// invalid gateway hash; 1 when start-up fails, or when a console restart stopped the server
// and could not start it again; 255 when libsodium cannot be initialised.
#include "program/command_line.h"
#include "program/owner_entity.h"
#include "program/stop_signals.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "server/window_component.h"

#include <sodium.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>

#include <fcntl.h>

namespace {

[[noreturn]] void terminate_handler()
{
    if (tav::global_entity) {
        try {
            tav::log_flush();
        } catch (const std::exception& e) {
            std::cerr << e.what() << std::endl;
        }
    }
    std::abort();
}

// A standard stream the process was started without (`<&-`, `>&-`, `2>&-`) is opened onto
// /dev/null before anything else is opened. Left closed, its number goes to the first
// descriptor the server makes (the console's wake-up event, a log, the database): the console
// would read its own wake-ups as input, and screens and lines would be written into it. Each
// open takes the lowest free number, which is the stream's own.
void open_closed_standard_streams()
{
    for (int stream = 0; stream <= 2; ++stream)
        if (::fcntl(stream, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", stream == 0 ? O_RDONLY : O_WRONLY);
}

void prepare_process()
{
    open_closed_standard_streams();
    std::set_terminate(terminate_handler);
    // A console or screen log whose reader has gone (a pager that quit, `| head`) fails its
    // writes with EPIPE, which drop them, rather than end the process unstopped: the writes
    // of what was handed over would be lost. The network's sends ask for no signal already
    // (MSG_NOSIGNAL).
    std::signal(SIGPIPE, SIG_IGN);
    std::ios_base::sync_with_stdio(false);
    if (sodium_init() < 0) {
        std::cerr << "The Sodium library couldn't be initialized; it is not safe to use!" << std::endl;
        std::exit(-1);
    }
}

void run_console(const std::shared_ptr<tav::entity>& owner)
{
    if (const auto window = owner->get<tav::window_component>())
        window->run();
}

} // namespace

int main(int argc, char* argv[])
{
    prepare_process();
    const sigset_t stop_signals = tav::block_stop_signals();
    try {
        auto owner = tav::make_owner_entity();
        tav::global_entity = owner;
        if (const auto status = tav::parse_command_line(owner, argc, argv, std::cout, std::cerr)) {
            std::cout.flush();
            std::exit(*status);
        }
        owner->start();
        tav::watch_stop_signals(stop_signals, owner->get<tav::window_component>());
        run_console(owner);
        owner->stop();
    } catch (const std::exception& e) {
        std::cerr << e.what() << std::endl;
        std::quick_exit(tav::exit_start_up_failure);
    }
    std::cout.flush();
    std::quick_exit(tav::exit_success);
}
