// Delivery to a push gateway stand-in on the loopback interface: pooled connections, dead
// tokens deleted, replies that drop the push, the back-off, a gateway of another identity,
// the caps on connections, queued pushes and retries, and shutdown with work pending.
#include "gateway_stand_in.h"
#include "recording_log.h"

#include "core/context_component.h"
#include "core/eventually.h"
#include "core/strand_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/closed_port.h"
#include "db/table/table_fixture.h"
#include "server/gateway_component.h"

#include <gtest/gtest.h>

#include <boost/asio/post.hpp>

#include <chrono>
#include <future>
#include <optional>

namespace tav {
namespace {

using test::eventually;
using test::gateway_stand_in;

// The line of a connection to the gateway that could not be had: the address and the error.
std::string null_socket(std::uint16_t port, const std::string& error)
{
    return "Null gateway socket for 127.0.0.1:" + std::to_string(port) + ": " + error;
}

std::shared_ptr<fcm_add_request> gateway_delivery_push(std::string token)
{
    auto request = std::make_shared<fcm_add_request>();
    request->payload = "sealed";
    request->user_hash = std::string(64, 'h');
    request->token = std::move(token);
    request->platform = 1;
    request->payload_type = fcm_add_request::room_payload;
    return request;
}

class gateway_delivery : public test::table_fixture
{
protected:
    void SetUp() override
    {
        table_fixture::SetUp();
        log = std::static_pointer_cast<test::recording_log>(owner->add<log_component, test::recording_log>());
        owner->add<dilithium_component>()->generate();
        owner->add<ed25519_component>()->generate();
        owner->add<kyber_component>()->generate();
        context = owner->add<context_component>();
        context->set_thread_count(1);
        context->start();
        owner->add<strand_component>();
        gateway = owner->add<gateway_component>();
        gateway->set_flags(gateway_component::enabled_flag);
        gateway->set_thread_count(2);
        gateway->host = "127.0.0.1";
    }

    void TearDown() override
    {
        gateway->stop();
        gateway->join();
        context->stop();
        context->join();
        table_fixture::TearDown();
    }

    void start(std::uint16_t port)
    {
        gateway->port = port;
        gateway->init();
        gateway->start();
    }

    static std::shared_ptr<fcm_add_request> push(std::string token) { return gateway_delivery_push(std::move(token)); }

    std::string tokens() { return value("SELECT group_concat(token, ',') FROM (SELECT token FROM fcm_token ORDER BY token)"); }

    std::shared_ptr<test::recording_log> log;
    std::shared_ptr<context_component> context;
    std::shared_ptr<gateway_component> gateway;
};

TEST_F(gateway_delivery, pushes_share_one_handshake_and_dead_tokens_go_in_one_transaction)
{
    db->execute("INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES "
                "(1, 1, 'dead', 1, 1), (2, 2, 'dead', 1, 1), (1, 1, 'gone', 1, 1), (2, 1, 'kept', 1, 1)");
    gateway_stand_in stand_in([](const auto& request) {
        return gateway_stand_in::reply(request, request->token == "t2" ? std::set<std::string>{"dead", "gone"}
                                                                       : std::set<std::string>{});
    });
    start(stand_in.port());

    gateway->add(push("t1"));
    ASSERT_TRUE(eventually([&] { return gateway->size() == 1; }));
    gateway->add(push("t2"));
    ASSERT_TRUE(eventually([&] { return tokens() == "kept"; }));
    EXPECT_TRUE(eventually([&] { return gateway->size() == 1; }));
    EXPECT_EQ(stand_in.handshakes(), 1u);

    const auto got = stand_in.requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0]->token, "t1");
    EXPECT_EQ(got[1]->token, "t2");
    EXPECT_EQ(got[1]->payload, "sealed");
    EXPECT_EQ(got[1]->user_hash, std::string(64, 'h'));
    EXPECT_EQ(log->size(), 0u);
}

// The removal of dead tokens runs on the server strand, which every change waits for, and a
// dead token is reported again by its next push: beside another connection's write lock the
// removal is dropped at once, with no line, rather than hold the strand for the busy timeout.
TEST_F(gateway_delivery, dead_tokens_beside_another_lock_do_not_hold_the_server_strand)
{
    db->execute("INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES "
                "(1, 1, 'dead', 1, 1), (2, 1, 'kept', 1, 1)");
    gateway_stand_in stand_in([](const auto& request) {
        return gateway_stand_in::reply(request, request->token == "t1" ? std::set<std::string>{"dead"}
                                                                       : std::set<std::string>{});
    });
    gateway->connection_limit = 1;
    start(stand_in.port());
    db->execute("BEGIN IMMEDIATE");
    gateway->add(push("t1"));
    gateway->add(push("t2"));
    // One lane: the second push goes once the first's reply, and the removal it asks, are handled.
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() == 2; }));
    const auto began = std::chrono::steady_clock::now();
    std::promise<void> ran;
    boost::asio::post(owner->get<strand_component>()->get_strand(), [&ran] { ran.set_value(); });
    ASSERT_EQ(ran.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - began, owner->get<sql_util_component>()->lock_wait() / 2);
    db->execute("ROLLBACK");
    EXPECT_EQ(tokens(), "dead,kept");
    EXPECT_EQ(log->size(), 0u);
}

// The gateway closes each connection once it has answered, as one that closes idle
// connections does: the next push finds its pooled connection ended before any reply and goes
// again at once on a new one, with no line and no back-off (an hour here, which would hold
// it past the test). Only the new connection's failure, when the gateway is gone, is a
// failure: told as such, with its back-off.
TEST_F(gateway_delivery, a_connection_closed_while_idle_is_replaced_at_once)
{
    const struct
    {
        const char* name;
        bool gateway_stays;
        std::size_t delivered;
        std::size_t retries;
        bool refused_line;
    } rows[] = {
        {"the gateway answers on a new connection", true, 2, 0, false},
        {"the gateway is gone", false, 1, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::size_t lines = log->size();
        std::optional<gateway_stand_in> stand_in;
        stand_in.emplace([](const auto& request) { return gateway_stand_in::reply(request); }, true,
                         gateway_stand_in::closing::after_reply);
        gateway->retry_unit = std::chrono::hours(1);
        start(stand_in->port());
        gateway->add(push("t1"));
        ASSERT_TRUE(eventually([&] { return gateway->size() == 1 && stand_in->closed() == 1; }));
        if (!row.gateway_stays)
            stand_in.reset();
        gateway->add(push("t2"));
        const std::string refused = null_socket(gateway->port, "Connection refused");
        if (row.gateway_stays) {
            ASSERT_TRUE(eventually([&] { return stand_in->request_count() == row.delivered; })) << log->text();
            EXPECT_EQ(stand_in->handshakes(), 2u);
            EXPECT_TRUE(eventually([&] { return gateway->size() == 1; }));
        } else {
            // A failure reserves its retry before it is told, so the line is awaited too.
            ASSERT_TRUE(eventually([&] {
                return gateway->timer_count() == row.retries && log->count(log_level::error, refused) == 1;
            })) << log->text();
        }
        EXPECT_EQ(gateway->timer_count(), row.retries);
        EXPECT_EQ(log->count(log_level::error, refused), row.refused_line ? 1u : 0u) << log->text();
        EXPECT_EQ(log->size() - lines, row.refused_line ? 1u : 0u) << log->text();
        gateway->stop();
        gateway->join();
    }
}

// Each reply drops its push without a retry and leaves the connection pooled.
TEST_F(gateway_delivery, refused_or_foreign_replies_drop_the_push_and_keep_the_connection)
{
    struct row
    {
        const char* name;
        std::function<std::string(const std::shared_ptr<fcm_add_request>&)> make;
        std::string_view line;
    };
    const row rows[] = {
        {"status 3", [](const auto& r) { return gateway_stand_in::reply(r, {"x"}, 3); }, "Invalid gateway response"},
        {"type 1001",
         [](const auto& r) {
             std::string frame = gateway_stand_in::reply(r, {"x"});
             // The header [2, 10, 1000, 1]: the type's low byte follows cd 03.
             frame[5] = static_cast<char>(0xe9);
             return frame;
         },
         "Null gateway response"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        gateway_stand_in stand_in([&](const auto& request) { return r.make(request); });
        gateway->port = stand_in.port();
        gateway->init();
        gateway->get_pool().clear();
        gateway->start();
        gateway->add(push("t"));
        ASSERT_TRUE(eventually([&] { return log->count(log_level::error, r.line) == 1; }));
        // The reply is read, and told, before its connection goes back to the pool.
        EXPECT_TRUE(eventually([&] { return gateway->size() == 1; }));
        EXPECT_EQ(gateway->timer_count(), 0u);
        EXPECT_EQ(stand_in.request_count(), 1u);
        gateway->get_pool().clear();
    }
}

TEST_F(gateway_delivery, a_gateway_of_another_identity_gets_nothing)
{
    gateway_stand_in stand_in([](const auto& request) { return gateway_stand_in::reply(request); });
    gateway->gateway_hash = std::string(64, 'x');
    start(stand_in.port());
    gateway->add(push("t"));
    ASSERT_TRUE(eventually([&] {
        return log->count(log_level::error,
                          "The gateway hash has changed. Please update the hash manually or enable trusted mode.") == 1;
    }));
    EXPECT_EQ(stand_in.handshakes(), 1u);
    EXPECT_EQ(stand_in.request_count(), 0u);
    EXPECT_EQ(gateway->size(), 0u);
    EXPECT_EQ(gateway->timer_count(), 0u);
}

TEST_F(gateway_delivery, the_pinned_identity_is_accepted)
{
    gateway_stand_in stand_in([](const auto& request) { return gateway_stand_in::reply(request); });
    gateway->gateway_hash = stand_in.key_hash();
    start(stand_in.port());
    gateway->add(push("t"));
    ASSERT_TRUE(eventually([&] { return gateway->size() == 1; }));
    EXPECT_EQ(stand_in.request_count(), 1u);
}

TEST(gateway_item, the_back_off_doubles_from_one_second_for_twelve_retries)
{
    gateway_item item;
    for (std::uint8_t retry = 0; retry < 12; ++retry) {
        SCOPED_TRACE(static_cast<int>(retry));
        ASSERT_TRUE(item.next_delay());
        EXPECT_EQ(item.delay, std::chrono::seconds(1LL << retry));
        EXPECT_EQ(item.retries, retry + 1);
    }
    EXPECT_FALSE(item.next_delay());
    EXPECT_EQ(item.delay, std::chrono::seconds(2048));
    EXPECT_EQ(item.retries, 12);
}

// The whole schedule for real, with the unit shortened: 13 attempts, then the warning. The
// attempts fail as one run, told once.
TEST_F(gateway_delivery, a_refused_port_is_tried_thirteen_times)
{
    gateway->retry_unit = std::chrono::microseconds(100);
    start(test::closed_port());
    gateway->add(push("t"));
    ASSERT_TRUE(eventually([&] {
        return log->count(log_level::warning, "Failed to deliver a message to the FCM Gateway after 12 retries") == 1;
    }));
    EXPECT_EQ(log->count(log_level::error, null_socket(gateway->port, "Connection refused")), 1u) << log->text();
    EXPECT_EQ(gateway->timer_count(), 0u);
    EXPECT_EQ(gateway->dropped(), 1u);
}

// A connection that cannot be had is told with the gateway's address and what failed, once
// for the run of failures it opens.
TEST_F(gateway_delivery, a_connection_that_fails_names_the_address_and_the_error)
{
    const struct
    {
        const char* name;
        std::optional<gateway_stand_in::closing> stand_in;
        const char* error;
    } rows[] = {
        {"nothing listens", std::nullopt, "Connection refused"},
        {"the handshake is cut off", gateway_stand_in::closing::at_accept, "End of file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<gateway_stand_in> stand_in;
        if (row.stand_in)
            stand_in.emplace([](const auto& request) { return gateway_stand_in::reply(request); }, true,
                             *row.stand_in);
        const std::size_t before = log->count(log_level::error);
        gateway->retry_unit = std::chrono::hours(1);
        start(stand_in ? stand_in->port() : test::closed_port());
        gateway->add(push("t"));
        const std::string line = null_socket(gateway->port, row.error);
        EXPECT_TRUE(eventually([&] { return log->count(log_level::error, line) == 1; })) << log->text();
        EXPECT_EQ(log->count(log_level::error) - before, 1u) << log->text();
        gateway->stop();
        gateway->join();
    }
}

static std::vector<std::shared_ptr<gateway_item>> burst(std::size_t count, std::string_view prefix)
{
    std::vector<std::shared_ptr<gateway_item>> items;
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back(std::make_shared<gateway_item>());
        items.back()->build = [token = std::string(prefix) + std::to_string(i)] { return gateway_delivery_push(token); };
    }
    return items;
}

// One text to many devices: the pushes share the capped connections, one after another.
TEST_F(gateway_delivery, a_burst_uses_no_more_connections_than_the_cap)
{
    gateway_stand_in stand_in([](const auto& request) { return gateway_stand_in::reply(request); });
    gateway->connection_limit = 3;
    start(stand_in.port());
    gateway->add(burst(200, "t"));
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() == 200; }));
    EXPECT_LE(stand_in.handshakes(), 3u);
    EXPECT_LE(stand_in.connections(), 3u);
    EXPECT_TRUE(eventually([&] { return gateway->queued() == 0; }));
    EXPECT_LE(gateway->size(), 3u);
    EXPECT_EQ(gateway->dropped(), 0u);
    EXPECT_EQ(log->size(), 0u) << log->text();
}

// The one lane is held by a gateway that has not answered yet: what the queue cannot take
// is dropped, and the whole run of drops is one warning.
TEST_F(gateway_delivery, a_full_queue_drops_with_one_warning)
{
    std::promise<void> open_gate;
    const std::shared_future<void> gate = open_gate.get_future().share();
    gateway_stand_in stand_in([gate](const auto& request) {
        gate.wait();
        return gateway_stand_in::reply(request);
    });
    // Opened on the way out too, so a failed check cannot leave the stand-in's thread waiting.
    const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> opener(&open_gate, [](auto* p) {
        try {
            p->set_value();
        } catch (const std::future_error&) {
        }
    });
    gateway->connection_limit = 1;
    gateway->queue_limit = 3;
    start(stand_in.port());
    gateway->add(push("first"));
    ASSERT_TRUE(eventually([&] { return gateway->queued() == 0 && stand_in.handshakes() == 1; }));
    gateway->add(burst(10, "a"));
    for (int i = 0; i < 10; ++i)
        gateway->add(push("b" + std::to_string(i)));
    EXPECT_EQ(gateway->queued(), 3u);
    EXPECT_EQ(gateway->dropped(), 17u);
    EXPECT_EQ(log->count(log_level::warning), 1u);
    opener.get_deleter()(&open_gate);
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() == 4; }));
    EXPECT_TRUE(eventually([&] { return log->count(log_level::info, "The gateway queue drained after dropping 17 pushes") == 1; }));
    EXPECT_EQ(log->count(log_level::warning), 1u);
    EXPECT_EQ(stand_in.connections(), 1u);
}

// A gateway that is down: the failures are one run, told once, and no more pushes wait out
// a back-off than the cap allows.
TEST_F(gateway_delivery, a_dead_gateway_holds_no_more_retries_than_the_cap)
{
    gateway->retry_limit = 5;
    gateway->retry_unit = std::chrono::hours(1);
    start(test::closed_port());
    gateway->add(burst(40, "t"));
    // A drop is counted before its warning is written, and the lanes fail side by side: the
    // run's first failure may still be writing its line while the others drop the rest.
    const std::string refused = null_socket(gateway->port, "Connection refused");
    ASSERT_TRUE(eventually([&] {
        return gateway->dropped() == 35 &&
               log->count(log_level::warning, "The gateway's retries are full: failed pushes are dropped") == 1 &&
               log->count(log_level::error, refused) == 1;
    })) << log->text();
    EXPECT_EQ(gateway->timer_count(), 5u);
    EXPECT_EQ(gateway->queued(), 0u);
    EXPECT_EQ(log->count(log_level::error, refused), 1u) << log->text();
    EXPECT_EQ(log->count(log_level::warning, "The gateway's retries are full: failed pushes are dropped"), 1u);
    EXPECT_EQ(log->size(), 2u);
}

// A gateway that takes the push and never answers: the exchange's time limit ends it as a
// read error, and the retry reaches the gateway again on a new connection.
TEST_F(gateway_delivery, a_silent_gateway_is_retried)
{
    std::atomic<int> seen{0};
    gateway_stand_in stand_in([&](const auto& request) -> std::optional<std::string> {
        if (seen++ == 0)
            return std::nullopt;
        return gateway_stand_in::reply(request);
    });
    gateway->retry_unit = std::chrono::microseconds(100);
    // Ends the silent first exchange, and bounds the retry's handshake and push as well: long
    // enough for those on a loaded machine.
    gateway->get_pool().time_limit = std::chrono::seconds(3);
    start(stand_in.port());
    gateway->add(push("t"));
    ASSERT_TRUE(eventually([&] { return gateway->size() == 1; }))
        << stand_in.request_count() << " pushes, " << stand_in.handshakes() << " handshakes; " << log->text();
    EXPECT_EQ(stand_in.request_count(), 2u);
    EXPECT_EQ(stand_in.handshakes(), 2u);
}

// A gateway that takes every push and never answers: each exchange ends at its time limit
// and is retried, and the run of failures is told once, naming what failed.
TEST_F(gateway_delivery, a_silent_gateway_is_told_once_per_run)
{
    gateway_stand_in stand_in([](const auto&) -> std::optional<std::string> { return std::nullopt; });
    gateway->retry_unit = std::chrono::microseconds(100);
    gateway->get_pool().time_limit = std::chrono::seconds(1);
    start(stand_in.port());
    gateway->add(push("t1"));
    gateway->add(push("t2"));
    // Both pushes failed and came back at least once. The line is awaited too: the other lane's
    // push may fail and come back while the run's first failure is still being told.
    const std::string silent = "The gateway did not answer within its time limit of 1 s";
    ASSERT_TRUE(eventually([&] { return stand_in.request_count() >= 4 && log->count(log_level::error, silent) >= 1; }))
        << stand_in.request_count() << " pushes; " << log->text();
    EXPECT_EQ(log->count(log_level::error, silent), 1u) << log->text();
    EXPECT_EQ(log->count(log_level::error), 1u) << log->text();
}

// A connection back in the pool holds no deadline wait: stop and join after a push end at
// once, not when the last exchange's time limit would have passed.
TEST_F(gateway_delivery, stop_after_a_push_does_not_wait_out_the_time_limit)
{
    gateway_stand_in stand_in([](const auto& request) { return gateway_stand_in::reply(request); });
    gateway->get_pool().time_limit = std::chrono::seconds(60);
    start(stand_in.port());
    gateway->add(push("t"));
    ASSERT_TRUE(eventually([&] { return gateway->size() == 1; }));
    auto stopped = std::async(std::launch::async, [&] {
        gateway->stop();
        gateway->join();
    });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(gateway_delivery, stop_ends_pending_retries_and_exchanges_in_flight)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "exchange in flight" : "retry pending");
        gateway_stand_in stand_in([](const auto&) -> std::optional<std::string> { return std::nullopt; });
        start(silent ? stand_in.port() : test::closed_port());
        gateway->add(push("t"));
        if (silent)
            ASSERT_TRUE(eventually([&] { return stand_in.request_count() == 1; }));
        else
            ASSERT_TRUE(eventually([&] { return gateway->timer_count() == 1; }));
        gateway->stop();
        gateway->join();
        EXPECT_EQ(gateway->size(), 0u);
        EXPECT_EQ(gateway->timer_count(), 0u);
    }
}

TEST_F(gateway_delivery, without_the_gateway_option_nothing_is_sent)
{
    gateway_stand_in stand_in([](const auto& request) { return gateway_stand_in::reply(request); });
    gateway->clear_flags(gateway_component::enabled_flag);
    gateway->port = stand_in.port();
    gateway->init();
    gateway->add(push("t"));
    EXPECT_EQ(gateway->timer_count(), 0u);
    EXPECT_EQ(stand_in.handshakes(), 0u);
    EXPECT_EQ(log->size(), 0u);
}

// What the road refuses before it starts: a request the gateway could not deliver.
TEST_F(gateway_delivery, invalid_requests_are_dropped_silently)
{
    start(test::closed_port());
    auto no_token = push("");
    auto no_platform = push("t");
    no_platform->platform = 0;
    for (const auto& request : {no_token, no_platform, std::shared_ptr<fcm_add_request>()})
        gateway->add(request);
    EXPECT_EQ(gateway->timer_count(), 0u);
    EXPECT_EQ(log->size(), 0u);
}

} // namespace
} // namespace tav
