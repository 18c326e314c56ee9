#include "core/context_component.h"
#include "core/exception.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/machine_component.h"
#include "core/shared_entity.h"
#include "core/strand_component.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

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

} // namespace
} // namespace tav
