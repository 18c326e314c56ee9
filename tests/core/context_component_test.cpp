#include "core/context_component.h"
#include "core/exception.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/machine_component.h"
#include "core/shared_entity.h"
#include "core/strand_component.h"
#include "eventually.h"
#include "held_strand.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tav {
namespace {

using namespace std::chrono_literals;

class context_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = std::make_shared<shared_entity>();
        log = root->add<log_component>();
        log->set_folder(folder.path().string());
        log->set_flag(log_flags::files);
        context = root->add<context_component>();
        context->set_thread_count(2);
        global_entity = root;
    }
    void TearDown() override
    {
        context->stop();
        context->join();
        // What works on the loop (a strand, a timer) goes before it: the context is held here.
        root->clear();
        global_entity.reset();
    }

    test::temp_folder folder;
    std::shared_ptr<shared_entity> root;
    std::shared_ptr<log_component> log;
    std::shared_ptr<context_component> context;
};

TEST_F(context_test, start_twice_creates_threads_once_and_restarts_after_join)
{
    context->start();
    context->start();
    EXPECT_EQ(context->thread_size(), 2u);
    context->stop();
    context->join();
    EXPECT_EQ(context->thread_size(), 0u);
    context->start();
    EXPECT_EQ(context->thread_size(), 2u);

    std::promise<void> ran;
    boost::asio::post(find_io_context(root), [&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

TEST_F(context_test, worker_survives_a_throwing_handler_and_logs_it_fatal)
{
    context->set_thread_count(1);
    context->start();
    boost::asio::post(context->get_io_context(), [] { throw std::runtime_error("handler failed"); });
    std::promise<void> after;
    boost::asio::post(context->get_io_context(), [&] { after.set_value(); });
    ASSERT_EQ(after.get_future().wait_for(10s), std::future_status::ready);

    std::ifstream in(folder / "fatal.log");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("|fatal|handler failed\n"), std::string::npos);
}

TEST_F(context_test, strand_lookups_climb_and_fail_cleanly)
{
    auto strand = root->add<strand_component>();
    auto child = std::make_shared<shared_entity>(root);
    EXPECT_EQ(&find_strand(child), &strand->get_strand());
    EXPECT_THROW(get_local_strand(child), exception);
    EXPECT_THROW(get_local_io_context(child), exception);
    EXPECT_EQ(&find_io_context(child), &context->get_io_context());
}

// Counts open and close; close runs the stored stop handler as real machines do.
class counting_machine : public async_machine_component
{
public:
    using async_machine_component::async_machine_component;
    void open() override { events.push_back("open"); }
    void close() override
    {
        events.push_back("close");
        if (stop_handler_)
            stop_handler_();
    }
    std::vector<std::string> events; // touched only on the machine's strand
};

TEST_F(context_test, machine_starts_and_stops_once_each)
{
    auto machine = root->add<counting_machine>();
    machine->start(); // component-level: does nothing for an async machine
    EXPECT_FALSE(machine->started());

    std::promise<void> stopped;
    machine->async_stop_with([&] { stopped.set_value(); }); // not started: dropped
    machine->async_start();
    machine->async_start();
    EXPECT_TRUE(machine->started());
    EXPECT_TRUE(machine->active());
    machine->async_stop_with([&] { stopped.set_value(); });
    EXPECT_FALSE(machine->started());
    EXPECT_TRUE(machine->inactive());
    machine->async_stop();

    context->start();
    ASSERT_EQ(stopped.get_future().wait_for(10s), std::future_status::ready);
    context->stop();
    context->join();
    EXPECT_EQ(machine->events, (std::vector<std::string>{"open", "close"}));
}

// Opens by counting, on its strand.
class opening_machine : public async_machine_component
{
public:
    opening_machine(const std::shared_ptr<entity>& owner, boost::asio::io_context& io,
                    std::shared_ptr<std::atomic<int>> opened)
        : async_machine_component(owner, io), opened_(std::move(opened))
    {
    }
    void open() override { ++*opened_; }

private:
    // Shared: an open held back may run once the row is over.
    const std::shared_ptr<std::atomic<int>> opened_;
};

// A strand runs its own handlers one at a time and waits for no other strand's: while one is
// held (the server's, by a long change), every other strand made on the loop runs what is
// posted to it. Each kind is made by the thousand, as rooms are: strands that drew their
// implementations from a shared pool would meet the held one.
TEST_F(context_test, a_held_strand_holds_no_other)
{
    constexpr int instances = 2000;
    context->start();
    auto& io = context->get_io_context();
    test::held_strand server(root->add<strand_component>()->get_strand());
    ASSERT_TRUE(server.held());

    // Each row makes its strands, posts through each, and answers how many of them ran it.
    const struct
    {
        const char* name;
        std::function<std::function<int()>()> post_to_each;
    } rows[] = {
        {"strand components (the server's, each room's)",
         [&] {
             auto ran = std::make_shared<std::atomic<int>>(0);
             auto strands = std::make_shared<std::vector<std::shared_ptr<strand_component>>>();
             for (int i = 0; i < instances; ++i) {
                 strands->push_back(std::make_shared<strand_component>(root, io));
                 boost::asio::post(strands->back()->get_strand(), [ran] { ++*ran; });
             }
             return std::function<int()>([ran, strands] { return ran->load(); });
         }},
        {"machines, each opened on its strand",
         [&] {
             auto opened = std::make_shared<std::atomic<int>>(0);
             auto machines = std::make_shared<std::vector<std::shared_ptr<opening_machine>>>();
             for (int i = 0; i < instances; ++i) {
                 machines->push_back(std::make_shared<opening_machine>(root, io, opened));
                 machines->back()->async_start();
             }
             return std::function<int()>([opened, machines] { return opened->load(); });
         }},
        {"the log's summary timers, each told a burst's end on its strand",
         [&] {
             auto logs = std::make_shared<std::vector<std::shared_ptr<entity>>>();
             for (int i = 0; i < instances; ++i) {
                 const auto owner = logs->emplace_back(std::make_shared<shared_entity>());
                 const auto log = owner->add<log_component>();
                 log->bounds().configure(log_bounds::level_lines_per_period, 50ms);
                 log->start_summaries(io);
                 // A burst held back in part, made again should the machine stretch it past
                 // its period: the count's end is armed on the timer's strand.
                 for (int burst = 0; !log->bounds().next_end(); ++burst)
                     for (std::size_t line = 0; line <= log_bounds::lines_per_period; ++line)
                         log->admit(log_level::audit, "burst " + std::to_string(burst));
             }
             // Each timer took its count once fired.
             return std::function<int()>([logs] {
                 return static_cast<int>(std::ranges::count_if(*logs, [](const std::shared_ptr<entity>& owner) {
                     return !owner->get<log_component>()->bounds().next_end().has_value();
                 }));
             });
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto ran = row.post_to_each();
        EXPECT_TRUE(test::eventually([&] { return ran() == instances; }, 10s))
            << ran() << " of " << instances << " ran";
    }
    server.release();
}

} // namespace
} // namespace tav
