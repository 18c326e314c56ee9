// The sweep's steps on real containers, judged against a given time, and the machine's
// passes going on after a step that throws.
#include "core/clock.h"
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/global_entity.h"
#include "core/shared_entity.h"
#include "core/time_component.h"
#include "db/sql_exception.h"
#include "db/table/config_component.h"
#include "db/table/table_fixture.h"
#include "net/socket_session.h"
#include "server/content_store.h"
#include "server/device_entity.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/device_set_component.h"
#include "server/server_tcp_machine_component.h"
#include "server/socket_session_map_component.h"
#include "server/sweep.h"
#include "server/user_component.h"
#include "server/user_entity.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace tav {
namespace {

constexpr std::chrono::nanoseconds idle_limit = default_idle_nanoseconds;
constexpr std::int64_t minute = idle_limit.count();

class sweep_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<shared_entity>();
        owner->add<context_component>();
        sessions = owner->add<socket_session_map_component>();
        devices = owner->add<device_multimap_component>();
        keys = owner->add<device_set_component>();
        global_entity = owner;
    }
    void TearDown() override { global_entity.reset(); }

    std::shared_ptr<entity> user_with_id(std::uint64_t id)
    {
        auto user = make_user_entity(owner);
        user->get<user_component>()->id = id;
        return user;
    }
    // A device known to its user and to the owner's multimap and set, stamped at `stamp`.
    std::shared_ptr<entity> device(const std::shared_ptr<entity>& user, std::uint32_t key, std::int64_t stamp)
    {
        auto made = make_device_entity(user);
        made->get<time_component>()->set(stamp);
        devices->emplace(key, made);
        user->get<device_map_component>()->emplace(key, made);
        keys->insert(key);
        return made;
    }

    std::shared_ptr<shared_entity> owner;
    std::shared_ptr<socket_session_map_component> sessions;
    std::shared_ptr<device_multimap_component> devices;
    std::shared_ptr<device_set_component> keys;
};

TEST(sweep, the_idle_rule)
{
    const struct
    {
        const char* name;
        std::int64_t stamp;
        bool idle;
    } rows[] = {
        {"never set", 0, false},
        {"exactly a minute", 1'000 * minute - minute, true},
        {"a nanosecond short of it", 1'000 * minute - minute + 1, false},
        {"59 seconds", 1'000 * minute - 59'000'000'000, false},
        {"an hour", 1'000 * minute - 60 * minute, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(is_idle(row.stamp, 1'000 * minute, idle_limit), row.idle);
    }
}

TEST_F(sweep_test, sessions_silent_for_a_minute_go)
{
    auto silent = std::make_shared<socket_session>("aaaa");
    const auto then = silent->activity_timer().get();
    while (system_nanoseconds() <= then) {
    }
    auto recent = std::make_shared<socket_session>("bbbb");
    auto unset = std::make_shared<socket_session>("cccc");
    unset->clear();
    sessions->emplace("aaaa", silent);
    sessions->emplace("bbbb", recent);
    sessions->emplace("cccc", unset);

    EXPECT_EQ(sweep_sessions(owner, then + minute, idle_limit), 1u);
    EXPECT_EQ(sessions->count("aaaa"), 0u);
    EXPECT_EQ(sessions->size(), 2u);
}

// A transfer is activity however long it lasts, and its end leaves the session a whole limit
// at least: the first pass that finds it over counts as activity, as the pass cannot know when
// it ended. The machine's passes come one period apart, and the period is the limit itself, so
// a session whose transfer a pass found is never dropped by the next pass for that alone.
TEST_F(sweep_test, a_transfer_that_outlasts_the_limit_leaves_its_session_a_whole_limit)
{
    const auto store = owner->add<content_store>();
    const struct
    {
        const char* name;
        // The passes after the one that finds the transfer, in time since that one; the
        // transfer ends before the first of them, and only the last drops the session.
        std::vector<std::int64_t> passes;
    } rows[] = {
        {"the next pass a nanosecond short of a limit later", {minute - 1, 2 * minute - 1}},
        {"the next pass a whole limit later, as the machine's come", {minute, 2 * minute}},
        {"the next pass a limit and a second later", {minute + 1'000'000'000, 2 * minute + 1'000'000'000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto streaming = std::make_shared<socket_session>("dddd");
        const auto then = streaming->activity_timer().get();
        sessions->emplace("dddd", streaming);
        auto busy = store->begin_transfer("dddd");

        const auto found_busy = then + 5 * minute;
        EXPECT_EQ(sweep_sessions(owner, found_busy, idle_limit), 0u);
        busy.reset();
        for (std::size_t pass = 0; pass + 1 < row.passes.size(); ++pass)
            EXPECT_EQ(sweep_sessions(owner, found_busy + row.passes[pass], idle_limit), 0u) << pass;
        EXPECT_EQ(sessions->count("dddd"), 1u);
        EXPECT_EQ(sweep_sessions(owner, found_busy + row.passes.back(), idle_limit), 1u);
        EXPECT_EQ(sessions->count("dddd"), 0u);
        sessions->clear();
    }
}

TEST_F(sweep_test, an_idle_device_leaves_its_maps_and_its_key_only_when_unused)
{
    const std::int64_t now = system_nanoseconds();
    const auto first = user_with_id(1), second = user_with_id(2);
    const auto idle_shared = device(first, 7, now - minute);
    const auto busy_shared = device(second, 7, now);
    const auto idle_alone = device(first, 8, now - 2 * minute);
    const auto never = device(first, 9, 0);

    EXPECT_EQ(sweep_devices(owner, now, idle_limit), 2u);
    ASSERT_EQ(devices->count(7), 1u);
    EXPECT_EQ(devices->find(7)->second, busy_shared);
    EXPECT_EQ(devices->count(8), 0u);
    EXPECT_EQ(devices->count(9), 1u);
    EXPECT_EQ(first->get<device_map_component>()->size(), 1u);
    EXPECT_EQ(second->get<device_map_component>()->size(), 1u);
    EXPECT_EQ(keys->count(7), 1u);
    EXPECT_EQ(keys->count(8), 0u);
    EXPECT_EQ(keys->count(9), 1u);
}

// Without a server strand every pass fails at its last step; the passes still go on.
TEST_F(sweep_test, a_failing_step_does_not_end_the_sweeping)
{
    owner->add<config_component>()->port = 0;
    const auto machine = owner->add<server_tcp_machine_component>();
    machine->sweep_period = std::chrono::milliseconds(5);
    machine->idle_nanoseconds = std::chrono::nanoseconds::zero();
    const auto context = owner->get<context_component>();
    context->set_thread_count(1);
    context->start();
    std::promise<void> listening;
    machine->async_start_with([&listening] { listening.set_value(); });
    ASSERT_EQ(listening.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

    const auto dropped = [&](const char* id) {
        {
            auto lock = sessions->write_lock();
            sessions->emplace(id, std::make_shared<socket_session>(id));
        }
        return test::eventually([&] {
            auto lock = sessions->read_lock();
            return sessions->count(id) == 0;
        });
    };
    EXPECT_TRUE(dropped("aaaa"));
    EXPECT_TRUE(dropped("bbbb"));

    std::promise<void> closed;
    machine->async_stop_with([&closed] { closed.set_value(); });
    ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    context->stop();
    context->join();
    // Before the context: the machine's timer lives on its loop.
    owner->remove(type_key<server_tcp_machine_component>);
}

using expiry_test = test::table_fixture;

// The expiry runs on the server strand, which every change waits for, and what one pass leaves
// the next does: beside another connection's write lock it ends at once instead of waiting the
// lock out, and the pass after the lock ends expires the conversation.
TEST_F(expiry_test, a_pass_beside_another_lock_ends_at_once_and_the_next_does_its_work)
{
    db->execute("INSERT INTO quantum(id, created, modified) VALUES (1, 1, 1)");
    db->execute("BEGIN IMMEDIATE");
    const auto began = std::chrono::steady_clock::now();
    try {
        expire_quanta(system_milliseconds());
        ADD_FAILURE() << "expired beside the lock";
    } catch (const std::exception& e) {
        EXPECT_TRUE(sql_busy(e)) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, owner->get<sql_util_component>()->lock_wait() / 2);
    db->execute("ROLLBACK");
    EXPECT_EQ(value("SELECT COUNT(*) FROM quantum"), "1");

    expire_quanta(system_milliseconds());
    EXPECT_EQ(value("SELECT COUNT(*) FROM quantum"), "0");
}

} // namespace
} // namespace tav
