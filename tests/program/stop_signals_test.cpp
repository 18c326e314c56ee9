// A stop signal ends the server promptly, whatever a task of its event loop is doing: here a
// task that runs statement after statement on one lease, as a long fan-out does, for as long
// as it is let. The test blocks the stop signals before it makes any thread, as the program
// does, so that the watcher alone receives the SIGTERM the test sends its own process.
#include "command/server_fixture.h"
#include "core/async_result.h"
#include "core/paths_component.h"
#include "core/strand_component.h"
#include "server/content_store.h"
#include "crypto/base58.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/table/user_table.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "program/stop_signals.h"
#include "server/window_component.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>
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
    auto stopping = test::run_async([&] { stop_server(); });
    const bool prompt = stopping.wait_for(10s) == std::future_status::ready;
    let_go = true;
    stopping.get();
    EXPECT_TRUE(prompt);
    EXPECT_NE(ended.get_future().get(), "let go");
}

// Work handed over before the stop and held up behind other work for a moment (the server
// strand busy, then every worker of the event loop) is still done: an answered join's write of
// the user's row, a stored file's removal. The database refuses work only to a stop that has
// waited long.
TEST_F(stop_signals_test, work_handed_over_before_a_stop_is_done)
{
    test::test_client client;
    const std::string digest(content_store::digest_bytes, 'x');
    std::uint64_t user_id = 0;
    const auto stored = [&] { return owner->get<paths_component>()->obj_folder + "/" + base58_encode(digest); };
    const struct
    {
        const char* name;
        // Hands the work over while the loop is held until `let_go`.
        std::function<void(std::shared_future<void> let_go)> hand_over;
        std::function<bool()> done;
    } cases[] = {
        {"a join answered before its write on the server strand: the user's row takes the name",
         [&](std::shared_future<void> let_go) {
             client.connect(port);
             ASSERT_EQ(client.handshake(), 0);
             boost::asio::post(owner->get<strand_component>()->get_strand(), [let_go] { let_go.wait_for(20s); });
             server_join_request join;
             join.id = 1;
             join.name = "joined before the stop";
             const auto joined = std::dynamic_pointer_cast<server_join_response>(
                 make_data(client.socket->write_read(join.serialize())));
             ASSERT_TRUE(joined && joined->user);
             EXPECT_EQ(joined->status, data_status::none);
             user_id = joined->user->id;
         },
         [&] {
             const auto row = user_get(user_id);
             return row && row->name == "joined before the stop";
         }},
        {"a stored file that no row names, its removal queued behind busy workers: the file goes",
         [&](std::shared_future<void> let_go) {
             std::ofstream(stored()) << "bytes";
             const auto context = owner->get<context_component>();
             for (std::size_t i = 0; i < context->thread_size(); ++i)
                 boost::asio::post(context->get_io_context(), [let_go] { let_go.wait_for(20s); });
             owner->get<content_store>()->remove(digest);
         },
         [&] { return !std::filesystem::exists(stored()); }},
    };
    start_server();
    std::promise<void> release;
    const auto let_go = release.get_future().share();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.hand_over(let_go));
    }
    auto stopping = test::run_async([&] { stop_server(); });
    // The stop has begun: the machines close while the work waits.
    std::this_thread::sleep_for(200ms);
    release.set_value();
    ASSERT_EQ(stopping.wait_for(20s), std::future_status::ready);
    stopping.get();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.done());
    }
}

} // namespace
} // namespace tav
