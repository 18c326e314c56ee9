// The server area's commands end to end: the in-process server, the project's client, real
// SQLite files.
#include "command/server_fixture.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_column.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/role_data.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_add_token_response.h"
#include "message/server/server_data.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_edit_state_response.h"
#include "message/server/server_get_image_request.h"
#include "message/server/server_get_image_response.h"
#include "message/server/server_get_request.h"
#include "message/server/server_get_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_add_notify.h"
#include "message/user/user_data.h"

#include <gtest/gtest.h>

namespace tav::test {
namespace {

// One request and its answer, as the class the request expects.
template <class Response>
std::shared_ptr<Response> exchange(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

std::shared_ptr<server_join_response> join(test_client& client, std::string name, std::string token = {})
{
    server_join_request request;
    request.id = 1;
    request.name = std::move(name);
    request.token = std::move(token);
    request.platform = 2;
    return exchange<server_join_response>(client, request);
}

// The first column of the first row of a test's own query.
std::uint64_t count_rows(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
}

class server_commands : public server_fixture
{
protected:
    void connect(test_client& client)
    {
        client.connect(port);
        ASSERT_EQ(client.handshake(), 0);
    }
};

TEST_F(server_commands, join)
{
    start_server(/*admin_mode=*/true);
    test_client admin, user;
    connect(admin);
    connect(user);
    ASSERT_TRUE(user.ping()); // a device whose ring hears of the joins

    // The administrator sees the admin role first; the records come with status 0.
    const auto admin_joined = join(admin, "Ada", "token-1");
    ASSERT_TRUE(admin_joined);
    EXPECT_EQ(admin_joined->status, 0);
    ASSERT_TRUE(admin_joined->server);
    ASSERT_TRUE(admin_joined->user);
    EXPECT_EQ(admin_joined->user->name, "Ada");
    ASSERT_FALSE(admin_joined->user->roles.empty());
    EXPECT_EQ(admin_joined->user->roles.front()->name, "Server Admin");

    // The other device hears of the join at its next ping.
    std::shared_ptr<server_ping_response> pinged;
    for (int round = 0; round < 200 && (!pinged || pinged->messages.empty()); ++round)
        pinged = user.ping();
    ASSERT_TRUE(pinged);
    ASSERT_EQ(pinged->messages.size(), 1u);
    const auto added = std::dynamic_pointer_cast<user_add_notify>(pinged->messages[0]);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->user_id, admin_joined->user->id);
    EXPECT_EQ(static_cast<const data_notify&>(*added).user_id, admin_joined->user->id);

    // A user without roles is shown role 1 and gets no role row; its join empties its ring.
    const auto user_joined = join(user, "Bob");
    ASSERT_TRUE(user_joined);
    ASSERT_EQ(user_joined->user->roles.size(), 1u);
    EXPECT_EQ(user_joined->user->roles[0]->id, 1u);
    // What the ring held before the join is gone; only the user's own join may follow it.
    const auto after_join = user.ping();
    ASSERT_TRUE(after_join);
    for (const auto& message : after_join->messages) {
        const auto notify = std::dynamic_pointer_cast<user_add_notify>(message);
        ASSERT_TRUE(notify);
        EXPECT_EQ(notify->user_id, user_joined->user->id);
    }
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM user_role WHERE user_id = " + std::to_string(user_joined->user->id)),
              0u);

    // The name is written and the token of the first join stored; the empty one is not.
    const auto admin_id = std::to_string(admin_joined->user->id);
    for (int round = 0; round < 200 && count_rows("SELECT COUNT(*) FROM fcm_token") == 0; ++round)
        user.ping();
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token WHERE token = 'token-1' AND platform = 2 AND user_id = " +
                         admin_id),
              1u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token"), 1u);
    EXPECT_EQ(count_rows("SELECT COUNT(*) FROM user WHERE name = 'Ada' AND active = 1 AND id = " + admin_id), 1u);
}

// The token is written before the answer: one row per (token, user), refreshed by a repeat.
TEST_F(server_commands, push_token)
{
    start_server();
    test_client client;
    connect(client);
    for (const std::uint8_t platform : {1, 2}) {
        server_add_token_request request;
        request.token = "device-token";
        request.platform = platform;
        const auto answer = exchange<server_add_token_response>(client, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 0);
        EXPECT_EQ(count_rows("SELECT COUNT(*) FROM fcm_token"), 1u);
        EXPECT_EQ(count_rows("SELECT platform FROM fcm_token"), platform);
    }
}

TEST_F(server_commands, server_read_and_the_callers_mute)
{
    start_server();
    test_client first, second;
    connect(first);
    connect(second);
    auto read = [](test_client& client) {
        const auto answer = exchange<server_get_response>(client, server_get_request());
        EXPECT_TRUE(answer && answer->server);
        return answer;
    };
    const auto before = read(first);
    ASSERT_TRUE(before && before->server);
    EXPECT_EQ(before->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_NE(before->server->started, 0u);

    server_edit_state_request mute;
    mute.mask = server_edit_state_request::mask_muted;
    mute.set_flag(server_edit_state_request::flag_muted, true);
    const auto muted = exchange<server_edit_state_response>(first, mute);
    ASSERT_TRUE(muted);
    EXPECT_EQ(muted->status, 0);

    // Each user reads its own mark; the rest is the same row.
    const auto after = read(first);
    const auto other = read(second);
    ASSERT_TRUE(after && other);
    EXPECT_NE(after->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_EQ(other->server->bits.load() & server_data::bit_muted, 0u);
    EXPECT_EQ(after->server->created, other->server->created);

    mute.set_flag(server_edit_state_request::flag_muted, false);
    ASSERT_TRUE(exchange<server_edit_state_response>(first, mute));
    EXPECT_EQ(read(first)->server->bits.load() & server_data::bit_muted, 0u);
}

} // namespace
} // namespace tav::test
