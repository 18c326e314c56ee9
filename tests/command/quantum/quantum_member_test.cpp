// Members of quanta end to end: joining, listing, leaving, the keep-alive ping and the
// removal of a whole quantum, with the notifies each sends.
#include "quantum_fixture.h"

#include "crypto/pqc/dilithium.h"
#include "crypto/pqc/kyber.h"
#include "db/sql_connection_proxy.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_users_response.h"
#include "message/quantum/quantum_remove_user_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"

namespace tav {
namespace {

using test::eventually;
using test::in_quantum;
using test::quantum_text;

class quantum_members : public test::quantum_fixture
{
protected:
    void name(test::text_client& client, std::string name)
    {
        server_join_request request;
        request.id = 1;
        request.name = std::move(name);
        request.platform = 2;
        const auto joined = client.ask<server_join_response>(request);
        ASSERT_TRUE(joined && joined->status == data_status::none);
        // The name is written after the answer.
        ASSERT_NO_FATAL_FAILURE(joins_written({&client}));
    }
};

// A join names the caller whatever the request says, answers the quantum's creation time and
// tells every member, the caller too.
TEST_F(quantum_members, a_join_names_the_caller)
{
    auto request = in_quantum<quantum_add_user_request>(7);
    request->user_id = 999;
    const auto joined = a.ask<quantum_add_user_response>(*request);
    ASSERT_TRUE(joined && joined->status == data_status::none);
    EXPECT_NE(joined->user_id, 999u);
    EXPECT_EQ(joined->created, count("SELECT created FROM quantum WHERE id = 7"));
    EXPECT_NE(joined->created, 0u);
    EXPECT_EQ(count("SELECT user_id FROM quantum_user WHERE quantum_id = 7"), joined->user_id);
    std::vector<std::shared_ptr<quantum_add_user_notify>> got;
    ASSERT_TRUE(eventually([&] { return !(got = heard<quantum_add_user_notify>(a)).empty(); }));
    EXPECT_EQ(got[0]->user_id, joined->user_id);
    EXPECT_EQ(static_cast<const data_notify&>(*got[0]).user_id, joined->user_id);
}

TEST_F(quantum_members, the_list_orders_by_name_with_the_nameless_last)
{
    test::text_client nameless;
    connect(nameless);
    name(a, "bob");
    name(b, "Alice");
    for (auto* client : {&nameless, &a, &b})
        join(*client, 3);
    const auto listed = admin.ask<quantum_get_users_response>(*in_quantum<quantum_get_users_request>(3));
    ASSERT_TRUE(listed && listed->status == data_status::none);
    ASSERT_EQ(listed->users.size(), 3u);
    EXPECT_EQ(listed->users[0]->name, "Alice");
    EXPECT_EQ(listed->users[1]->name, "bob");
    EXPECT_TRUE(listed->users[2]->name.empty());
}

// Anyone with the permission may join: 300 members with full-size public keys outgrow one
// frame, and the list answers its front by name up to the last member that fits.
TEST_F(quantum_members, a_list_larger_than_a_frame_answers_its_front)
{
    {
        sql_connection_proxy lease;
        lease->execute("WITH RECURSIVE n(i) AS (SELECT 1001 UNION ALL SELECT i + 1 FROM n WHERE i < 1300) "
                       "INSERT INTO user(active, created, dilithium_public_key, ed25519_public_key, hash, "
                       "hash_base58, kyber_public_key, modified, name) SELECT 1, 1, randomblob(" +
                       std::to_string(dilithium_public_key_bytes) + "), randomblob(32), randomblob(64), 'Zk' || i, "
                       "randomblob(" + std::to_string(kyber_public_key_bytes) + "), 1, 'k' || i FROM n");
        lease->execute("INSERT INTO quantum(id, created) VALUES(4, 1)");
        lease->execute("INSERT INTO quantum_user(quantum_id, user_id, created) SELECT 4, id, 1 FROM user WHERE "
                       "name LIKE 'k1%'");
    }
    const auto listed = admin.ask<quantum_get_users_response>(*in_quantum<quantum_get_users_request>(4));
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, data_status::none);
    EXPECT_GT(listed->users.size(), 200u);
    EXPECT_LT(listed->users.size(), 256u);
    for (std::size_t at = 0; at < listed->users.size(); ++at)
        ASSERT_EQ(listed->users[at]->name, "k" + std::to_string(1001 + at)) << at;
}

// The leaver is the caller; the members who stay are told, the leaver is not.
TEST_F(quantum_members, the_leaver_is_not_told_of_his_own_leave)
{
    const std::uint64_t a_id = join(a, 4);
    join(b, 4);
    heard<quantum_add_user_notify>(a);
    auto request = in_quantum<quantum_remove_user_request>(4);
    request->user_id = 999;
    const auto left = a.ask<quantum_remove_user_response>(*request);
    ASSERT_TRUE(left && left->status == data_status::none);
    EXPECT_EQ(left->user_id, a_id);
    std::vector<std::shared_ptr<quantum_remove_user_notify>> got;
    ASSERT_TRUE(eventually([&] { return !(got = heard<quantum_remove_user_notify>(b)).empty(); }));
    EXPECT_EQ(got[0]->user_id, a_id);
    EXPECT_TRUE(heard<quantum_remove_user_notify>(a).empty());
    // Leaving again changes nothing and tells nobody.
    const auto again = a.ask<quantum_remove_user_response>(*in_quantum<quantum_remove_user_request>(4));
    ASSERT_TRUE(again && again->status == data_status::none);
    EXPECT_EQ(again->user_id, 0u);
}

// A member's ping stamps the membership and the quantum; a non-member's only the quantum.
TEST_F(quantum_members, pings_keep_quanta_and_memberships_alive)
{
    const std::uint64_t a_id = join(a, 5);
    {
        sql_connection_proxy lease;
        lease->execute("UPDATE quantum SET modified = 1 WHERE id = 5");
        lease->execute("UPDATE quantum_user SET modified = 1 WHERE quantum_id = 5");
    }
    const std::string member = "quantum_id = 5 AND user_id = " + std::to_string(a_id);
    ASSERT_EQ(b.ask<quantum_ping_response>(*in_quantum<quantum_ping_request>(5))->status, data_status::none);
    EXPECT_GT(count("SELECT modified FROM quantum WHERE id = 5"), 1u);
    EXPECT_EQ(count("SELECT modified FROM quantum_user WHERE " + member), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum_user WHERE quantum_id = 5"), 1u);
    ASSERT_EQ(a.ask<quantum_ping_response>(*in_quantum<quantum_ping_request>(5))->status, data_status::none);
    EXPECT_GT(count("SELECT modified FROM quantum_user WHERE " + member), 1u);
}

// A removal empties every table of the quantum and tells the members it had.
TEST_F(quantum_members, a_removal_empties_every_table)
{
    join(a, 6);
    const std::uint64_t b_id = join(b, 6);
    auto text = quantum_text(6, "gone");
    text->mentions = {std::make_shared<mention_data>(0, b_id)};
    ASSERT_NE(post(a, text), 0u);
    heard<quantum_remove_notify>(b);
    const auto removed = admin.ask<quantum_remove_response>(*in_quantum<quantum_remove_request>(6));
    ASSERT_TRUE(removed && removed->status == data_status::none);
    for (const char* table : {"quantum_text", "quantum_text_mention", "quantum_text_file", "quantum_user"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table + " WHERE quantum_id = 6"), 0u);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM quantum WHERE id = 6"), 0u);
    std::vector<std::shared_ptr<quantum_remove_notify>> got;
    ASSERT_TRUE(eventually([&] { return !(got = heard<quantum_remove_notify>(b)).empty(); }));
    EXPECT_EQ(got[0]->quantum_id, 6u);
    EXPECT_TRUE(heard<quantum_remove_notify>(admin).empty()) << "the remover was no member";
}

} // namespace
} // namespace tav
