// A stop signal ends the server promptly, whatever a task of its event loop is doing: here a
// task that runs statement after statement on one lease, as a long fan-out does, for as long
// as it is let. The test blocks the stop signals before it makes any thread, as the program
// does, so that the watcher alone receives the SIGTERM the test sends its own process.
#include "command/server_fixture.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "program/stop_signals.h"
#include "server/window_component.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <pthread.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace tav {
namespace {

using namespace std::chrono_literals;

class stop_signals_test : public test::server_fixture
{
protected:
    void SetUp() override { signals = block_stop_signals(); }
    void TearDown() override
    {
        server_fixture::TearDown();
        // The watcher took the signal: none is pending when they are let through again.
        pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    }

    sigset_t signals{};
};

TEST_F(stop_signals_test, sigterm_stops_the_server_promptly_while_a_task_holds_a_lease)
{
    start_server();
    std::istringstream no_input;
    std::ostringstream screen;
    const auto window = std::make_shared<window_component>(owner, no_input, screen);
    watch_stop_signals(signals, window);

    std::atomic<bool> let_go{false};
    std::promise<void> running;
    std::promise<std::string> ended;
    boost::asio::post(owner->get<context_component>()->get_io_context(), [&] {
        try {
            sql_connection_proxy lease;
            running.set_value();
            while (!let_go.load())
                lease->execute("SELECT count(*) FROM user");
            ended.set_value("let go");
        } catch (const std::exception& e) {
            ended.set_value(e.what());
        }
    });
    ASSERT_EQ(running.get_future().wait_for(20s), std::future_status::ready);

    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    // The console ends once the watcher closes it, then the program stops the server.
    window->run();
    auto stopping = std::async(std::launch::async, [&] { stop_server(); });
    const bool prompt = stopping.wait_for(10s) == std::future_status::ready;
    let_go = true;
    stopping.get();
    EXPECT_TRUE(prompt);
    EXPECT_NE(ended.get_future().get(), "let go");
}

} // namespace
} // namespace tav
