// New texts pushed end to end: the builders choose the recipients, seal one record per
// token to the recipient's key, and the gateway delivers each request to a stand-in, where
// the test opens the payloads with the recipients' keys.
#include "gateway_stand_in.h"
#include "recording_log.h"

#include "core/context_component.h"
#include "core/eventually.h"
#include "core/hex.h"
#include "core/strand_component.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_to_x25519.h"
#include "crypto/kyber_component.h"
#include "crypto/x25519_open.h"
#include "db/table/table_fixture.h"
#include "message/fcm_room_data.h"
#include "message/fcm_user_data.h"
#include "message/room/room_add_text_request.h"
#include "message/text_data.h"
#include "message/user/user_add_text_request.h"
#include "server/gateway_component.h"
#include "server/text_push.h"
#include "db/table/config_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_whitelist_component.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tav {
namespace {

using test::eventually;
using test::gateway_stand_in;

// Users of the fixture's world: 1 alice, 2 Bob (muted channel 1), 3 carol (the sender),
// 4 bob. Room 1 lies in public channel 1, room 2 in secret channel 2 (member Bob).
class text_push : public test::table_fixture
{
protected:
    void SetUp() override
    {
        table_fixture::SetUp();
        owner->add<log_component, test::recording_log>();
        owner->add<dilithium_component>()->generate();
        owner->add<ed25519_component>()->generate();
        owner->add<kyber_component>()->generate();
        context = owner->add<context_component>();
        context->set_thread_count(1);
        context->start();
        owner->add<strand_component>();
        gateway = owner->add<gateway_component>();
        gateway->set_flags(gateway_component::enabled_flag);
        gateway->host = "127.0.0.1";
        gateway->port = stand_in.port();
        gateway->init();
        gateway->start();

        for (std::uint64_t id = 1; id <= 4; ++id) {
            // Each user gets a new key pair whose public half replaces the one in the row. Records
            // are sealed to that key, and the private half kept in keys is what lets a test open
            // them.
            keys[id].set_private_key(ed25519_object(true).private_key());
            db->execute("UPDATE user SET ed25519_public_key = x'" + to_hex(keys[id].public_key()) + "' WHERE id = " +
                        std::to_string(id));
        }
        // Token "shared" is registered twice, by alice with modified 1 and by bob with modified 5,
        // so bob holds its latest registration. Token b belongs to Bob, who muted channel 1, and c
        // to the sender, which gives the tests tokens that must stay silent.
        db->execute("INSERT INTO room(id, channel_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'lobby'), "
                    "(2, 2, 1, 1, 'vault');"
                    "INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES "
                    "(1, 2, 'a', 1, 1), (2, 1, 'b', 1, 1), (3, 2, 'c', 1, 1), (4, 1, 'd', 1, 1), "
                    "(1, 1, 'shared', 1, 1), (4, 1, 'shared', 1, 5)");
        sender = make_user_entity(owner);
        sender->get<user_component>()->id = 3;
        sender->get<user_component>()->hash = "\xa3";
    }

    void TearDown() override
    {
        // The gateway was started last and is the first to stop. The base fixture goes down only
        // after both joins.
        gateway->stop();
        gateway->join();
        context->stop();
        context->join();
        table_fixture::TearDown();
    }

    // The requests the stand-in received from `before` on, by token, once `count` came.
    std::map<std::string, std::shared_ptr<fcm_add_request>> received(std::size_t before, std::size_t count)
    {
        EXPECT_TRUE(eventually([&] { return stand_in.request_count() >= before + count; }));
        std::map<std::string, std::shared_ptr<fcm_add_request>> out;
        // This is a copy of the list, so a request arriving during the loop changes nothing. The
        // map keeps one entry per token: had "shared" come twice among three requests, the result
        // would hold two entries, which a check on its size reveals.
        const auto all = stand_in.requests();
        for (std::size_t i = before; i < all.size(); ++i)
            out[all[i]->token] = all[i];
        return out;
    }

    // The Ed25519 private key is converted to its X25519 form before the payload is opened. Only
    // users 1 to 4 have a key here; another id would make operator[] insert a fresh object.
    std::string open_for(std::uint64_t user, const std::shared_ptr<fcm_add_request>& request)
    {
        return test::open_sealed(ed25519_to_x25519_private_key(keys[user].private_key()), request->payload);
    }

    // One number serves as channel id and room id, which holds only because room 1 lies in channel
    // 1 and room 2 in channel 2. A room added elsewhere needs its own channel id.
    static std::shared_ptr<room_add_text_request> room_text(std::uint64_t room, std::string text)
    {
        auto request = std::make_shared<room_add_text_request>();
        request->channel_id = room;
        request->room_id = room;
        request->text_id = 77;
        request->text = std::move(text);
        return request;
    }

    gateway_stand_in stand_in{[](const auto& request) { return gateway_stand_in::reply(request); }};
    std::shared_ptr<context_component> context;
    std::shared_ptr<gateway_component> gateway;
    std::map<std::uint64_t, ed25519_object> keys;
    std::shared_ptr<entity> sender;
};

TEST_F(text_push, a_room_text_reaches_each_token_once_and_spares_the_sender_and_the_muted)
{
    send_room_text_push(sender, room_text(1, "hello"));
    // Of six registrations, b is muted, c is the sender's and the two rows of "shared" count once,
    // which leaves three requests to wait for.
    const auto got = received(0, 3);
    ASSERT_EQ(got.size(), 3u) << "a, d and shared (for bob, its latest registration)";
    ASSERT_TRUE(got.count("a") && got.count("d") && got.count("shared"));
    EXPECT_EQ(got.at("shared")->user_hash, "\xa4");
    EXPECT_EQ(got.at("a")->payload_type, fcm_add_request::room_payload);
    EXPECT_EQ(got.at("a")->text, "hello");
    EXPECT_EQ(got.at("a")->title, "carol #lobby");
    EXPECT_TRUE(got.at("d")->text.empty() && got.at("d")->title.empty()) << "platform 1 shows no alert";

    const fcm_room_data record(open_for(1, got.at("a")));
    EXPECT_EQ(record.text, "hello");
    EXPECT_EQ(record.room_name, "lobby");
    EXPECT_EQ(record.user_name, "carol");
    EXPECT_EQ(record.user_hash, "\xa3");
    EXPECT_EQ(record.text_id, 77u);
    EXPECT_EQ(open_for(4, got.at("d")), open_for(4, got.at("shared")));
    EXPECT_NE(got.at("d")->payload, got.at("shared")->payload) << "each token sealed on its own";
}

TEST_F(text_push, room_text_records_follow_the_length_and_signature_rules)
{
    // The fields from text to anonymous shape the request, and the rest say what token a must get.
    // The field signature is a length in bytes; expect_text is checked in the sealed record, alert
    // in the plain request.
    struct row
    {
        const char* name;
        std::string text;
        std::uint64_t social_id;
        std::size_t signature;
        bool anonymous;
        std::string expect_text;
        bool truncated;
        bool signed_;
        std::string alert;
    };
    const std::string k1024(1024, 'x');
    // A text of 1,024 bytes goes whole, and one byte more cuts it to its first 256, not to 1,024.
    // In the row with a social_id the record has no text at all, not even a cut one. Signatures of
    // 63 or 65 bytes are dropped, and the 1,025-byte row loses even one of 64.
    const row rows[] = {
        {"1,024 bytes whole", k1024, 0, 0, false, k1024, false, false, k1024},
        {"1,025 bytes cut", std::string(1025, 'y'), 0, 64, false, std::string(256, 'y'), true, false, std::string(256, 'y')},
        {"ciphered 2,000", std::string(2000, 'z'), 9, 64, false, "", true, false, "Encrypted Message"},
        {"signature 63", "hi", 0, 63, false, "hi", false, false, "hi"},
        {"signature 64", "hi", 0, 64, false, "hi", false, true, "hi"},
        {"signature 65", "hi", 0, 65, false, "hi", false, false, "hi"},
        {"anonymous", "hi", 0, 64, true, "hi", false, true, "hi"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto request = room_text(1, r.text);
        request->social_id = r.social_id;
        request->signature.assign(r.signature, 's');
        request->set_flag(text_data::bit_anonymous, r.anonymous);
        const auto before = stand_in.request_count();
        send_room_text_push(sender, request);
        const auto got = received(before, 3);
        ASSERT_TRUE(got.count("a"));
        const fcm_room_data record(open_for(1, got.at("a")));
        EXPECT_EQ(record.text, r.expect_text);
        EXPECT_EQ((record.bits & fcm_room_data::bit_truncated) != 0, r.truncated);
        EXPECT_EQ(record.signature.size(), r.signed_ ? 64u : 0u);
        EXPECT_EQ(record.user_key, r.signed_ ? std::string(keys[3].public_key()) : std::string());
        EXPECT_EQ(got.at("a")->text, r.alert);
        EXPECT_EQ(got.at("a")->title, r.anonymous ? " #lobby" : "carol #lobby");
        EXPECT_EQ(record.user_name.empty(), r.anonymous);
    }
}

// The server's admission lists, with one gateway connection so that pushes keep their order.
class text_push_admission : public text_push
{
protected:
    // The base SetUp has already initialised and started the gateway, so init runs again after the
    // limit is changed. The three lists are added only in this fixture; the plain text_push tests
    // run without them.
    void SetUp() override
    {
        text_push::SetUp();
        gateway->connection_limit = 1;
        gateway->init();
        admins = owner->add<user_admin_set_component>();
        whitelist = owner->add<user_whitelist_component>();
        blacklist = owner->add<user_blacklist_component>();
    }

    struct row
    {
        const char* name;
        std::function<void()> arrange;
        std::set<std::string> tokens;
    };

    // Each row from everybody admitted on a public server: the tokens `send` reaches. A marker
    // pushed after it comes last on the one connection, so nothing that was to come is missed.
    void expect_reached(const std::vector<row>& rows, const std::function<void()>& send)
    {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.name);
            // Rows leave their changes behind, so each starts by undoing them: the active flags,
            // the private setting and the three lists. Other tables are not restored, so a row
            // that inserts elsewhere, as into channel_user, affects the rows after it and belongs
            // last.
            db->execute("UPDATE user SET active = 1 WHERE id <> 3");
            config->set_private(false);
            admins->clear();
            whitelist->clear();
            blacklist->clear();
            r.arrange();
            const auto before = stand_in.request_count();
            send();
            // The marker goes straight to the gateway, past the builders and their filter, so it
            // arrives whatever the row forbids. Its payload is not sealed, and no test opens it.
            auto marker = std::make_shared<fcm_add_request>();
            marker->payload = "marker";
            marker->user_hash = std::string(64, 'h');
            marker->token = "marker";
            marker->platform = 1;
            marker->payload_type = fcm_add_request::room_payload;
            gateway->add(marker);
            ASSERT_TRUE(eventually([&] {
                const auto all = stand_in.requests();
                // Both conditions are needed: from the second row on, the last request is already
                // the previous row's marker, and only the size shows that something new has come.
                return all.size() > before && all.back()->token == "marker";
            }));
            std::set<std::string> got;
            const auto all = stand_in.requests();
            // The bound i + 1 leaves out the marker at the end. If only the marker came, the loop
            // does not run and the set stays empty, which is the result expected of a refused
            // user.
            for (std::size_t i = before; i + 1 < all.size(); ++i)
                got.insert(all[i]->token);
            EXPECT_EQ(got, r.tokens);
        }
    }

    std::shared_ptr<user_admin_set_component> admins;
    std::shared_ptr<user_whitelist_component> whitelist;
    std::shared_ptr<user_blacklist_component> blacklist;
};

// Only who may use the server now hears of a text: not a removed (inactive) user, not a
// blacklisted one, and on a private server only administrators and whitelisted users.
TEST_F(text_push_admission, only_users_the_server_admits_are_pushed)
{
    expect_reached({
                       {"everybody in", [] {}, {"a", "d", "shared"}},
                       {"alice removed", [&] { db->execute("UPDATE user SET active = 0 WHERE id = 1"); },
                        {"d", "shared"}},
                       {"alice blacklisted", [&] { blacklist->add("\xa1"); }, {"d", "shared"}},
                       {"blacklisted but whitelisted", [&] {
                            blacklist->add("\xa1");
                            whitelist->add("\xa1");
                        }, {"a", "d", "shared"}},
                       {"private, alice an administrator", [&] {
                            // Alice alone is admitted, yet "shared" stays silent: its latest
                            // registration is bob's, and hers does not step in when his is
                            // refused.
                            config->set_private(true);
                            admins->add("\xa1");
                        }, {"a"}},
                       {"private, bob whitelisted", [&] {
                            config->set_private(true);
                            whitelist->add("\xa4");
                        }, {"d", "shared"}},
                   },
                   [&] { send_room_text_push(sender, room_text(1, "hello")); });
}

// A secret room's text reaches who sees its channel, each token by its latest registration:
// "shared" is bob's now, so it stays silent while bob may not see the room, even though alice
// registered it before him.
TEST_F(text_push_admission, a_secret_room_reaches_only_those_who_see_it)
{
    expect_reached({
                       {"alice owns the channel, Bob is a member", [] {}, {"a", "b"}},
                       {"bob made a member", [&] {
                            // This insert is not undone between rows, so it may stand only in the
                            // last one. It adds user 4 to channel 2, and with him come both of his
                            // tokens, d and shared.
                            db->execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, 4, 1)");
                        }, {"a", "b", "d", "shared"}},
                   },
                   [&] { send_room_text_push(sender, room_text(2, "psst")); });
}

// A direct text goes through the same filter: its one receiver (alice, tokens a and shared)
// hears of it only while the server would let her in.
TEST_F(text_push_admission, a_direct_text_reaches_its_receiver_only_while_the_server_admits_her)
{
    auto request = std::make_shared<user_add_text_request>();
    request->user_id = 1;
    request->text_id = 5;
    request->text = "to alice";
    // Here "shared" is expected for alice although bob registered it later: a direct text goes to
    // the receiver's own registrations, without the rule of the latest one that room texts follow.
    expect_reached({
                       {"public, admitted", [] {}, {"a", "shared"}},
                       {"public, blacklisted", [&] { blacklist->add("\xa1"); }, {}},
                       {"public, blacklisted but whitelisted", [&] {
                            blacklist->add("\xa1");
                            whitelist->add("\xa1");
                        }, {"a", "shared"}},
                       {"public, another user blacklisted", [&] { blacklist->add("\xa4"); }, {"a", "shared"}},
                       {"private, not whitelisted", [&] { config->set_private(true); }, {}},
                       {"private, another user whitelisted", [&] {
                            config->set_private(true);
                            whitelist->add("\xa4");
                        }, {}},
                       {"private, whitelisted", [&] {
                            config->set_private(true);
                            whitelist->add("\xa1");
                        }, {"a", "shared"}},
                       {"private, an administrator", [&] {
                            config->set_private(true);
                            admins->add("\xa1");
                        }, {"a", "shared"}},
                   },
                   [&] { send_user_text_push(sender, request, 6); });
}

TEST_F(text_push, a_direct_text_carries_the_recipients_cipher_copy)
{
    // The request holds two cipher copies, the sender's and, in the user_ fields, the recipient's.
    // The record must hold the second pair.
    auto request = std::make_shared<user_add_text_request>();
    request->user_id = 1;
    request->text_id = 5;
    request->text = "sealed words";
    request->cipher_key = "sender key";
    request->cipher_text = "sender copy";
    request->user_cipher_key = "alice key";
    request->user_cipher_text = "alice copy";
    send_user_text_push(sender, request, 6);
    const auto got = received(0, 2);
    ASSERT_TRUE(got.count("a") && got.count("shared")) << "a direct text is not deduplicated";
    EXPECT_EQ(got.at("a")->payload_type, fcm_add_request::user_payload);
    EXPECT_EQ(got.at("a")->text, "Encrypted Message");
    EXPECT_EQ(got.at("a")->title, "carol");
    const fcm_user_data record(open_for(1, got.at("a")));
    EXPECT_EQ(record.cipher_key, "alice key");
    EXPECT_EQ(record.cipher_text, "alice copy");
    // From alice's side the user of the record is the sender, 3, not the receiver's id 1 that the
    // request carries.
    EXPECT_EQ(record.user_id, 3u);
    EXPECT_EQ(record.text_id, 6u) << "the recipient's own copy";
}

} // namespace
} // namespace tav
