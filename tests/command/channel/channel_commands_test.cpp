// The channel area's commands end to end: the in-process server, the project's client, real
// SQLite files, on one seeded scenario. A public and a secret channel of one owner, whose
// role holds both channel bits; a direct member and the holder of a granted role of the
// secret channel, neither holding a channel bit; an administrator; an outsider without
// roles; and a user whose role holds only the public-channel bit, owner of a second secret
// channel. The administrator also holds the granted role, so that a revoke takes its sight
// too.
#include "../server_fixture.h"
#include "../touched_users.h"
#include "command/channel_bounds.h"
#include "command/server/role_checks.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "crypto/hash_impl.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_image_response.h"
#include "message/channel/channel_get_response.h"
#include "message/channel/channel_get_rooms_response.h"
#include "message/channel/channel_response.h"
#include "message/channel_data.h"
#include "message/data_status.h"
#include "message/room/room_add_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_channels_response.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/user/user_data.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <functional>
#include <set>

namespace tav::test {
namespace {

std::string sha512(std::string_view bytes)
{
    sha512_hash digest;
    digest.update(bytes.data(), bytes.size());
    return digest.final();
}

// Role ids of the scenario, and the permission bits of the two kinds of channel.
constexpr std::uint64_t both_bits_role = 20;
constexpr std::uint64_t public_bit_role = 21;
constexpr std::uint64_t granted_role = 22;
constexpr std::uint64_t unlinked_role = 23;

// Column 0 of the first row as text: "NULL" for NULL, "<none>" without a row.
std::string value(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_prepare_query(lease.get(), sql);
    query->run();
    if (!query->next())
        return "<none>";
    return query->is_null(0) ? "NULL" : query->get_string(0);
}

void execute(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

struct person
{
    explicit person(std::string name) : name(std::move(name)) {}

    std::string name;
    test_client client;
    std::uint64_t id = 0;
};

class channel_commands : public server_fixture
{
protected:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        // The first handshake is the administrator's.
        for (auto* who : {&admin, &founder, &member, &holder, &outsider, &public_only}) {
            who->client.connect(port);
            ASSERT_EQ(who->client.handshake(), 0);
            server_join_request join;
            join.id = 1;
            join.name = who->name;
            const auto joined = ask<server_join_response>(*who, join);
            ASSERT_TRUE(joined && joined->user);
            who->id = joined->user->id;
        }
        ASSERT_NO_FATAL_FAILURE(joins_written(
            {&admin.client, &founder.client, &member.client, &holder.client, &outsider.client, &public_only.client}));
        const auto id = [](const person& who) { return std::to_string(who.id); };
        execute("INSERT INTO role(id, created, name, permissions) VALUES (20, 1, 'Both', 384), (21, 1, 'Public', 256), "
                "(22, 1, 'Granted', 0), (23, 1, 'Unlinked', 0)");
        execute("INSERT INTO user_role(user_id, role_id, created) VALUES (" + id(founder) + ", 20, 1), (" + id(holder) +
                ", 22, 1), (" + id(public_only) + ", 21, 1), (" + id(admin) + ", 22, 1)");
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, " + id(founder) +
                ", 1, 'Open', 0), (2, " + id(founder) + ", 1, 'Hidden', 1), (3, " + id(public_only) +
                ", 1, 'Other', 1)");
        execute("INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, " + id(member) + ", 1)");
        execute("INSERT INTO channel_role(channel_id, role_id, created) VALUES (2, 22, 1)");
        settle();
        for (auto* who : everyone())
            collect(*who);
    }

    std::vector<person*> everyone() { return {&admin, &founder, &member, &holder, &outsider, &public_only}; }

    template <class Response>
    static std::shared_ptr<Response> ask(person& who, const data& request)
    {
        return std::dynamic_pointer_cast<Response>(make_data(who.client.socket->write_read(request.serialize())));
    }

    static std::uint8_t status_of(person& who, const data& request)
    {
        const auto answer = ask<data_response>(who, request);
        return answer ? code(answer->status) : 0xff;
    }

    // What reached the person's device since the last collect: "add 2", "edit 1", "remove 2".
    std::vector<std::string> collect(person& who)
    {
        const auto pinged = who.client.ping();
        EXPECT_TRUE(pinged);
        std::vector<std::string> seen;
        if (!pinged)
            return seen;
        for (const auto& message : pinged->messages) {
            const auto notify = std::dynamic_pointer_cast<channel_notify>(message);
            if (!notify)
                continue;
            const char* what = std::dynamic_pointer_cast<channel_add_notify>(message)      ? "add "
                               : std::dynamic_pointer_cast<channel_edit_notify>(message)   ? "edit "
                               : std::dynamic_pointer_cast<channel_remove_notify>(message) ? "remove "
                                                                                           : "? ";
            seen.push_back(what + std::to_string(notify->channel_id));
        }
        // Everything now in the ring is older than this: the next collect starts empty.
        who.client.ping(~std::uint64_t{0} >> 1);
        return seen;
    }

    // A request, who sends it and the status it must get.
    struct status_case
    {
        const char* name;
        person& caller;
        std::function<std::shared_ptr<data_request>()> request;
        data_status status;
    };

    template <std::size_t N>
    static void expect_statuses(const status_case (&cases)[N])
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(status_of(c.caller, *c.request()), code(c.status));
            // The connection reads its next request: one answer per request.
            EXPECT_TRUE(c.caller.client.ping());
        }
    }

    // A request, who sends it, and what each device hears of it: (who, what) pairs; everyone
    // else hears nothing.
    struct heard_case
    {
        const char* name;
        person& caller;
        std::function<std::shared_ptr<data_request>()> request;
        std::vector<std::pair<person*, std::string>> heard;
    };

    // Sends the case's request, which must be answered 0; an add's answer leaves in `created`
    // the channel it made.
    static void send(const heard_case& c, std::uint64_t& created)
    {
        const auto answer = ask<data_response>(c.caller, *c.request());
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, data_status::none);
        const auto made = std::dynamic_pointer_cast<channel_response>(answer);
        if (made && answer->type == 1000 && answer->area == 1)
            created = made->channel_id;
    }

    // Once the changes answered so far have been told, each person's device holds exactly
    // what `heard` names for it, in order ("add *" stands for an add of channel `created`).
    void expect_heard(const std::vector<std::pair<person*, std::string>>& heard, std::uint64_t created = 0)
    {
        settle();
        for (auto* who : everyone()) {
            SCOPED_TRACE(who->name);
            std::vector<std::string> expected;
            for (const auto& [to, what] : heard)
                if (to == who)
                    expected.push_back(what == "add *" ? "add " + std::to_string(created) : what);
            EXPECT_EQ(collect(*who), expected);
        }
    }

    std::string obj_path(std::string_view content) const
    {
        return owner->get<paths_component>()->obj_folder + "/" + base58_encode(sha512(content));
    }

    person admin{"Admin"}, founder{"Owner"}, member{"Member"}, holder{"Holder"}, outsider{"Outsider"},
        public_only{"Publisher"};
};

template <class Request>
std::shared_ptr<Request> on_channel(std::uint64_t channel_id)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    request->channel_id = channel_id;
    return request;
}

std::shared_ptr<channel_add_request> add(bool secret, std::string name = "new")
{
    static std::uint64_t next_timestamp = 5'000;
    auto request = on_channel<channel_add_request>(0);
    request->name = std::move(name);
    request->timestamp = ++next_timestamp;
    request->set_flag(channel_add_request::flag_secret, secret);
    return request;
}

std::shared_ptr<channel_edit_request> edit_rank(std::uint64_t channel_id, std::uint32_t rank = 3)
{
    auto request = on_channel<channel_edit_request>(channel_id);
    request->mask = channel_edit_request::mask_rank;
    request->name = "unused";
    request->rank = rank;
    return request;
}

template <class Request>
std::shared_ptr<Request> with_role(std::uint64_t channel_id, std::uint64_t role_id)
{
    auto request = on_channel<Request>(channel_id);
    request->role_id = role_id;
    return request;
}

template <class Request>
std::shared_ptr<Request> with_user(std::uint64_t channel_id, std::uint64_t user_id)
{
    auto request = on_channel<Request>(channel_id);
    request->user_id = user_id;
    return request;
}

std::shared_ptr<channel_edit_state_request> mute(std::uint64_t channel_id)
{
    auto request = on_channel<channel_edit_state_request>(channel_id);
    request->mask = channel_edit_state_request::mask_muted;
    request->set_flag(channel_edit_state_request::flag_muted, true);
    return request;
}

// Channel 1 is public, 2 secret (owner, member, granted role), 3 secret of the user whose
// role holds only the public-channel bit (an owner without the secret-channel bit).
TEST_F(channel_commands, who_may_do_what)
{
    const auto throwaway = [&](bool secret, const person& of) {
        execute("INSERT INTO channel(owner_id, created, name, secret) VALUES (" + std::to_string(of.id) + ", 1, 'x', " +
                (secret ? "1" : "0") + ")");
        return static_cast<std::uint64_t>(std::stoull(value("SELECT MAX(id) FROM channel")));
    };
    const status_case cases[] = {
        {"secret add, both bits", founder, [] { return add(true); }, data_status::none},
        {"secret add, public bit only", public_only, [] { return add(true); }, data_status::invalid_access},
        {"secret add, admin flag", admin, [] { return add(true); }, data_status::none},
        {"public add, public bit only", public_only, [] { return add(false); }, data_status::none},
        {"public add, no bit", outsider, [] { return add(false); }, data_status::invalid_access},
        {"secret read, owner", founder, [] { return on_channel<channel_get_request>(2); }, data_status::none},
        {"secret read, member", member, [] { return on_channel<channel_get_request>(2); }, data_status::none},
        {"secret read, role holder", holder, [] { return on_channel<channel_get_request>(2); }, data_status::none},
        {"secret read, admin", admin, [] { return on_channel<channel_get_request>(2); }, data_status::none},
        {"secret read, outsider", outsider, [] { return on_channel<channel_get_request>(2); },
         data_status::invalid_access},
        {"secret read, owner without the secret bit", public_only, [] { return on_channel<channel_get_request>(3); },
         data_status::invalid_access},
        {"public read, outsider", outsider, [] { return on_channel<channel_get_request>(1); }, data_status::none},
        {"secret rooms, outsider", outsider, [] { return on_channel<channel_get_rooms_request>(2); },
         data_status::invalid_access},
        {"secret rooms, member", member, [] { return on_channel<channel_get_rooms_request>(2); }, data_status::none},
        {"secret image, outsider", outsider, [] { return on_channel<channel_get_image_request>(2); },
         data_status::invalid_access},
        {"secret image, role holder", holder, [] { return on_channel<channel_get_image_request>(2); },
         data_status::none},
        {"secret edit, owner", founder, [] { return edit_rank(2); }, data_status::none},
        {"secret edit, member without the bit", member, [] { return edit_rank(2); }, data_status::invalid_access},
        {"secret edit, owner without the bit", public_only, [] { return edit_rank(3); }, data_status::invalid_access},
        {"public edit, public bit", public_only, [] { return edit_rank(1); }, data_status::none},
        {"public edit, no bit", outsider, [] { return edit_rank(1); }, data_status::invalid_access},
        {"secret state, member", member, [] { return mute(2); }, data_status::none},
        {"secret state, outsider", outsider, [] { return mute(2); }, data_status::invalid_access},
        {"public state, outsider", outsider, [] { return mute(1); }, data_status::none},
        {"grant, owner", founder, [] { return with_role<channel_add_role_request>(2, granted_role); },
         data_status::none},
        {"grant, role holder", holder, [] { return with_role<channel_add_role_request>(2, granted_role); },
         data_status::invalid_access},
        {"grant on a public channel, owner", founder,
         [] { return with_role<channel_add_role_request>(1, public_bit_role); }, data_status::invalid_access},
        {"grant on a public channel, admin", admin,
         [] { return with_role<channel_add_role_request>(1, unlinked_role); }, data_status::none},
        {"revoke of an unlinked role, owner", founder,
         [] { return with_role<channel_remove_role_request>(2, both_bits_role); }, data_status::none},
        {"revoke, outsider", outsider, [] { return with_role<channel_remove_role_request>(2, granted_role); },
         data_status::invalid_access},
        {"revoke, owner without the bit", public_only,
         [] { return with_role<channel_remove_role_request>(3, granted_role); }, data_status::invalid_access},
        {"member added again, owner", founder, [&] { return with_user<channel_add_user_request>(2, member.id); },
         data_status::none},
        {"member added, member", member, [&] { return with_user<channel_add_user_request>(2, outsider.id); },
         data_status::invalid_access},
        {"member added on a public channel, owner", founder,
         [&] { return with_user<channel_add_user_request>(1, outsider.id); }, data_status::invalid_access},
        {"non-member removed, owner", founder, [&] { return with_user<channel_remove_user_request>(2, outsider.id); },
         data_status::none},
        {"member removed, role holder", holder, [&] { return with_user<channel_remove_user_request>(2, member.id); },
         data_status::invalid_access},
        {"secret removal, member", member, [] { return on_channel<channel_remove_request>(2); },
         data_status::invalid_access},
        {"public removal, outsider", outsider, [] { return on_channel<channel_remove_request>(1); },
         data_status::invalid_access},
        {"public removal, public bit", public_only,
         [&] { return on_channel<channel_remove_request>(throwaway(false, founder)); }, data_status::none},
        {"secret removal, owner", founder, [&] { return on_channel<channel_remove_request>(throwaway(true, founder)); },
         data_status::none},
        {"removal, admin", admin, [&] { return on_channel<channel_remove_request>(throwaway(true, outsider)); },
         data_status::none},
    };
    expect_statuses(cases);
    // The rows the refusals would have touched are as seeded.
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel_user"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE id IN (1, 2, 3)"), "3");
    EXPECT_NE(log_text("audit").find("Invalid Access in channel_add_command (Publisher)"), std::string::npos);
}

TEST_F(channel_commands, who_hears_of_what)
{
    std::uint64_t created = 0;
    const heard_case cases[] = {
        {"public creation reaches every user", public_only, [] { return add(false, "everyone's"); },
         {{&admin, "add *"}, {&founder, "add *"}, {&member, "add *"}, {&holder, "add *"}, {&outsider, "add *"},
          {&public_only, "add *"}}},
        {"secret creation reaches its owner holding the bit, and the administrator", founder,
         [] { return add(true, "owner's"); }, {{&admin, "add *"}, {&founder, "add *"}}},
        {"secret creation without the bit reaches the administrator, who sees every channel", admin,
         [] { return add(true, "admin's"); }, {{&admin, "add *"}}},
        {"an edit reaches the audience", founder, [] { return edit_rank(2); },
         {{&admin, "edit 2"}, {&founder, "edit 2"}, {&member, "edit 2"}, {&holder, "edit 2"}}},
        {"an edit of a secret channel reaches the administrator, though no member", admin,
         [] { return edit_rank(3); }, {{&admin, "edit 3"}}},
        {"an edit making the channel public reaches everyone", founder,
         [] {
             auto request = edit_rank(2);
             request->mask = request->mask | channel_edit_request::mask_secret;
             request->set_flag(channel_edit_request::flag_secret, false);
             return request;
         },
         {{&admin, "edit 2"}, {&founder, "edit 2"}, {&member, "edit 2"}, {&holder, "edit 2"}, {&outsider, "edit 2"},
          {&public_only, "edit 2"}}},
        {"and back to secret: the members hear of the edit, who lost sight of a removal", founder,
         [] {
             auto request = edit_rank(2);
             request->mask = request->mask | channel_edit_request::mask_secret;
             request->set_flag(channel_edit_request::flag_secret, true);
             return request;
         },
         {{&admin, "edit 2"}, {&founder, "edit 2"}, {&member, "edit 2"}, {&holder, "edit 2"}, {&outsider, "remove 2"},
          {&public_only, "remove 2"}}},
        {"a grant reaches the audience after it", founder,
         [] { return with_role<channel_add_role_request>(2, public_bit_role); },
         {{&admin, "add 2"}, {&founder, "add 2"}, {&member, "add 2"}, {&holder, "add 2"}, {&public_only, "add 2"}}},
        {"a revoke reaches the non-administrators who lost sight", founder,
         [] { return with_role<channel_remove_role_request>(2, granted_role); }, {{&holder, "remove 2"}}},
        {"a revoke by an administrator", admin,
         [] { return with_role<channel_remove_role_request>(2, public_bit_role); }, {{&public_only, "remove 2"}}},
        {"a revoke of nothing reaches nobody", founder,
         [] { return with_role<channel_remove_role_request>(2, public_bit_role); }, {}},
        {"a grant on a public channel reaches every user", admin,
         [] { return with_role<channel_add_role_request>(1, unlinked_role); },
         {{&admin, "add 1"}, {&founder, "add 1"}, {&member, "add 1"}, {&holder, "add 1"}, {&outsider, "add 1"},
          {&public_only, "add 1"}}},
        {"its revoke takes nobody's sight: every user still sees a public channel", admin,
         [] { return with_role<channel_remove_role_request>(1, unlinked_role); }, {}},
        {"an added member hears of it", founder, [&] { return with_user<channel_add_user_request>(2, outsider.id); },
         {{&outsider, "add 2"}}},
        {"added on a public channel too", admin, [&] { return with_user<channel_add_user_request>(1, member.id); },
         {{&member, "add 1"}}},
        {"a removed member still seeing a public channel hears nothing", admin,
         [&] { return with_user<channel_remove_user_request>(1, member.id); }, {}},
        {"a removed member losing sight hears of it", founder,
         [&] { return with_user<channel_remove_user_request>(2, outsider.id); }, {{&outsider, "remove 2"}}},
        {"a removal of a non-member reaches nobody", founder,
         [&] { return with_user<channel_remove_user_request>(2, holder.id); }, {}},
        {"a removal reaches the audience read before it, and the administrator", founder,
         [] { return on_channel<channel_remove_request>(2); },
         {{&admin, "remove 2"}, {&founder, "remove 2"}, {&member, "remove 2"}}},
        {"a public channel's removal reaches every user", founder, [] { return on_channel<channel_remove_request>(1); },
         {{&admin, "remove 1"}, {&founder, "remove 1"}, {&member, "remove 1"}, {&holder, "remove 1"},
          {&outsider, "remove 1"}, {&public_only, "remove 1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(send(c, created));
        expect_heard(c.heard, created);
    }
}

// Role 1's bits count for every user in every channel check, as in every other permission
// test: creation, sight, management, members and the audience follow one rule.
TEST_F(channel_commands, role_one_counts_in_every_channel_check)
{
    execute("UPDATE role SET permissions = permissions | 384 WHERE id = 1");
    // The owner of channel 3, whose own role lacks the secret-channel bit, now sees it and is
    // told of its edit.
    ASSERT_EQ(status_of(public_only, *edit_rank(3)), 0);
    settle();
    EXPECT_EQ(collect(public_only), std::vector<std::string>{"edit 3"});
    const status_case cases[] = {
        {"public add, no role of its own", outsider, [] { return add(false); }, data_status::none},
        {"public edit, no role of its own", outsider, [] { return edit_rank(1); }, data_status::none},
        {"secret add, a role with the public bit only", public_only, [] { return add(true); }, data_status::none},
        {"secret read, an owner through role 1", public_only, [] { return on_channel<channel_get_request>(3); },
         data_status::none},
        {"secret edit, a member through role 1", member, [] { return edit_rank(2); }, data_status::none},
        {"member added, a member through role 1", member,
         [&] { return with_user<channel_add_user_request>(2, holder.id); }, data_status::none},
        {"secret read, still no member", outsider, [] { return on_channel<channel_get_request>(2); },
         data_status::invalid_access},
        {"members of a secret channel, still no member", outsider,
         [&] { return with_user<channel_add_user_request>(2, outsider.id); }, data_status::invalid_access},
    };
    expect_statuses(cases);
}

std::shared_ptr<channel_edit_request> make_secret(std::uint64_t channel_id, bool secret)
{
    auto request = edit_rank(channel_id);
    request->mask = request->mask | channel_edit_request::mask_secret;
    request->set_flag(channel_edit_request::flag_secret, secret);
    return request;
}

// An edit naming the secret flag: the audience after it hears of the edit, those who saw the
// channel before and no longer do hear of its removal, so that no client keeps a channel it
// cannot open; an administrator sees every channel, loses nothing and hears of the edit.
TEST_F(channel_commands, an_edit_to_secret_tells_who_lost_sight)
{
    const struct
    {
        const char* name;
        std::shared_ptr<channel_edit_request> request;
        std::vector<std::pair<person*, std::string>> heard;
    } cases[] = {
        {"a secret channel kept secret: its audience alone", make_secret(2, true),
         {{&admin, "edit 2"}, {&founder, "edit 2"}, {&member, "edit 2"}, {&holder, "edit 2"}}},
        {"a public channel made secret: the removal for who lost sight; the administrator, who still sees it, "
         "hears of the edit",
         make_secret(1, true),
         {{&admin, "edit 1"}, {&founder, "edit 1"}, {&member, "remove 1"}, {&holder, "remove 1"},
          {&outsider, "remove 1"}, {&public_only, "remove 1"}}},
        {"made public again: everyone hears of the edit", make_secret(1, false),
         {{&admin, "edit 1"}, {&founder, "edit 1"}, {&member, "edit 1"}, {&holder, "edit 1"}, {&outsider, "edit 1"},
          {&public_only, "edit 1"}}},
        {"an edit not naming the flag takes no sight", edit_rank(1, 9),
         {{&admin, "edit 1"}, {&founder, "edit 1"}, {&member, "edit 1"}, {&holder, "edit 1"}, {&outsider, "edit 1"},
          {&public_only, "edit 1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(status_of(founder, *c.request), 0);
        expect_heard(c.heard);
    }
    // Who was told of the removal can no longer open the channel.
    ASSERT_EQ(status_of(founder, *make_secret(1, true)), 0);
    EXPECT_EQ(status_of(outsider, *on_channel<channel_get_request>(1)),
              code(data_status::invalid_access));
}

// A role's removal, or an edit clearing its secret-channel bit, takes sight like a revoke:
// whom the role let see a secret channel (by its link, or as an owner through the bit) and
// who no longer sees it hears of the channel's removal, the administrator aside; who sees
// the channel otherwise hears nothing.
TEST_F(channel_commands, a_role_change_tells_who_lost_sight)
{
    const auto edit_bits = [](std::uint64_t role_id, std::uint64_t bits) {
        auto request = std::make_shared<server_edit_role_request>();
        request->id = 1;
        request->role_id = role_id;
        request->mask = server_edit_role_request::mask_permissions;
        request->permissions = bits;
        return request;
    };
    const auto removal = [](std::uint64_t role_id) {
        auto request = std::make_shared<server_remove_role_request>();
        request->id = 1;
        request->role_id = role_id;
        return request;
    };
    const auto default_bits = [] { return std::stoull(value("SELECT permissions FROM role WHERE id = 1")); };
    const struct
    {
        const char* name;
        // Run before the request, straight on the database.
        std::string setup;
        std::function<std::shared_ptr<data_request>()> request;
        std::vector<std::pair<person*, std::string>> heard;
    } cases[] = {
        {"an edit keeping the bit takes nothing", "", [&] { return edit_bits(both_bits_role, 384 | 1); }, {}},
        {"an edit of the name alone takes nothing", "",
         [] {
             auto request = std::make_shared<server_edit_role_request>();
             request->id = 1;
             request->role_id = both_bits_role;
             request->mask = server_edit_role_request::mask_name;
             request->name = "Renamed";
             return request;
         },
         {}},
        {"a linked role removed: its holder, the administrator aside", "", [&] { return removal(granted_role); },
         {{&holder, "remove 2"}}},
        {"a linked role removed: a direct member keeps its sight",
         "INSERT INTO channel_role(channel_id, role_id, created) VALUES (2, 21, 1); INSERT INTO user_role(user_id, "
         "role_id, created) SELECT user_id, 21, 1 FROM channel_user WHERE channel_id = 2",
         [&] { return removal(public_bit_role); }, {{&public_only, "remove 2"}}},
        {"the owner's role loses the bit", "", [&] { return edit_bits(both_bits_role, 256); },
         {{&founder, "remove 2"}}},
        {"role 1 loses the bit: every owner that relied on it",
         "UPDATE role SET permissions = permissions | 128 WHERE id = 1",
         [&] { return edit_bits(1, default_bits() & ~std::uint64_t{128}); },
         {{&founder, "remove 2"}, {&public_only, "remove 3"}}},
        {"a role holding the bit removed: the owner that relied on it",
         "UPDATE role SET permissions = 384 WHERE id = 20", [&] { return removal(both_bits_role); },
         {{&founder, "remove 2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.setup.empty())
            execute(c.setup);
        ASSERT_EQ(status_of(admin, *c.request()), 0);
        expect_heard(c.heard);
    }
    // Who was told can no longer open the channel.
    EXPECT_EQ(status_of(founder, *on_channel<channel_get_request>(2)), code(data_status::invalid_access));
    EXPECT_EQ(status_of(public_only, *on_channel<channel_get_request>(3)), code(data_status::invalid_access));
}

// A channel's news beside 20,000 user rows that never connected, who hold role 24 (linked to
// channel 3 and then granted on 2, as the outsider's role too), and beside gone, a user that
// handshook and whose device the sweep took, so that only the user map still knows it: each
// connected device that may see the channel hears of it and no other, and the fan-out looks at
// the connected users alone, never at the rows nor at gone.
TEST_F(channel_commands, news_reach_the_connected_who_may_see_beside_20000_user_rows)
{
    constexpr std::uint64_t wide_role = 24;
    execute("INSERT INTO role(id, created, name, permissions) VALUES (24, 1, 'Wide', 0);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) INSERT INTO user(id, "
            "created, dilithium_public_key, ed25519_public_key, hash, hash_base58, kyber_public_key, name) SELECT "
            "1000000 + i, 1, 'd' || i, 'e' || i, 'h' || i, 'H' || i, 'k' || i, 'row ' || i FROM n;"
            "INSERT INTO user_role(user_id, role_id, created) SELECT id, 24, 1 FROM user WHERE id > 1000000;"
            "INSERT INTO user_role(user_id, role_id, created) VALUES (" + std::to_string(outsider.id) + ", 24, 1);"
            "INSERT INTO channel_role(channel_id, role_id, created) VALUES (3, 24, 1)");
    person gone{"Gone"};
    gone.client.connect(port);
    ASSERT_EQ(gone.client.handshake(), 0);
    server_join_request join;
    join.id = 1;
    join.name = gone.name;
    const auto joined = ask<server_join_response>(gone, join);
    ASSERT_TRUE(joined && joined->user);
    // The join's row lands after its answer, and its news goes to every device then: over
    // before the rows' cases look at whom their fan-outs touch.
    ASSERT_NO_FATAL_FAILURE(joins_written({&gone.client}));
    sweep_devices_of(gone.client);

    const auto removal = [] {
        auto request = std::make_shared<server_remove_role_request>();
        request->id = 1;
        request->role_id = wide_role;
        return request;
    };
    std::uint64_t created = 0;
    const heard_case cases[] = {
        {"a public channel added", public_only, [] { return add(false, "rows' public"); },
         {{&admin, "add *"}, {&founder, "add *"}, {&member, "add *"}, {&holder, "add *"}, {&outsider, "add *"},
          {&public_only, "add *"}}},
        {"a secret channel added", founder, [] { return add(true, "rows' secret"); },
         {{&admin, "add *"}, {&founder, "add *"}}},
        {"the wide role granted on the secret channel", founder,
         [] { return with_role<channel_add_role_request>(2, wide_role); },
         {{&admin, "add 2"}, {&founder, "add 2"}, {&member, "add 2"}, {&holder, "add 2"}, {&outsider, "add 2"}}},
        {"an edit of the secret channel", founder, [] { return edit_rank(2); },
         {{&admin, "edit 2"}, {&founder, "edit 2"}, {&member, "edit 2"}, {&holder, "edit 2"}, {&outsider, "edit 2"}}},
        {"an edit of the public channel", founder, [] { return edit_rank(1); },
         {{&admin, "edit 1"}, {&founder, "edit 1"}, {&member, "edit 1"}, {&holder, "edit 1"}, {&outsider, "edit 1"},
          {&public_only, "edit 1"}}},
        {"the public channel made secret: the connected who lost sight hear of its removal", founder,
         [] { return make_secret(1, true); },
         {{&admin, "edit 1"}, {&founder, "edit 1"}, {&member, "remove 1"}, {&holder, "remove 1"},
          {&outsider, "remove 1"}, {&public_only, "remove 1"}}},
        {"the wide role revoked from the secret channel", founder,
         [] { return with_role<channel_remove_role_request>(2, wide_role); }, {{&outsider, "remove 2"}}},
        {"the wide role removed from the server", admin, removal, {{&outsider, "remove 3"}}},
    };
    const std::set<std::uint64_t> connected{admin.id, founder.id, member.id, holder.id, outsider.id, public_only.id};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const touched_users touched;
        ASSERT_NO_FATAL_FAILURE(send(c, created));
        expect_heard(c.heard, created);
        EXPECT_TRUE(touched.only_among(connected));
    }
}

TEST_F(channel_commands, creation)
{
    auto request = add(false, "Fresh");
    request->color = 0;
    request->rank = 0;
    request->image = "a picture";
    request->image_hash = sha512(request->image);
    request->image_height = 4;
    request->image_size = 9;
    request->image_width = 5;
    const auto first = ask<channel_add_response>(founder, *request);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, data_status::none);
    ASSERT_NE(first->channel_id, 0u);
    const std::string id = std::to_string(first->channel_id);
    EXPECT_EQ(value("SELECT color FROM channel WHERE id = " + id), "0");
    for (const char* column : {"rank", "category", "description", "glyph", "modified", "room_id"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(value(std::string("SELECT ") + column + " FROM channel WHERE id = " + id), "NULL");
    }
    EXPECT_EQ(value("SELECT image_size || ',' || image_height || ',' || image_width FROM channel WHERE id = " + id),
              "9,4,5");
    EXPECT_EQ(value("SELECT owner_id FROM channel WHERE id = " + id), std::to_string(founder.id));
    EXPECT_TRUE(boost::filesystem::exists(obj_path(request->image)));
    settle();
    collect(founder);

    // The same owner and timestamp: the first channel, nothing new, nobody told.
    const auto again = ask<channel_add_response>(founder, *request);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, data_status::none);
    EXPECT_EQ(again->channel_id, first->channel_id);
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE name = 'Fresh'"), "1");
    settle();
    EXPECT_TRUE(collect(founder).empty());

    // A request naming a channel is answered with it, untouched.
    auto named = add(false, "Named");
    named->channel_id = 77;
    const auto answered = ask<channel_add_response>(founder, *named);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->status, data_status::none);
    EXPECT_EQ(answered->channel_id, 77u);
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE name = 'Named'"), "0");

    // An image whose digest is not the one sent: 4, no row, no file.
    auto forged = add(false, "Forged");
    forged->image = "another picture";
    forged->image_hash = sha512("something else");
    EXPECT_EQ(status_of(founder, *forged), code(data_status::invalid_hash));
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE name = 'Forged'"), "0");
    EXPECT_FALSE(boost::filesystem::exists(obj_path(forged->image)));
}

// A replaced or cleared image's file goes after the answer unless another row names it; a
// removal takes the rooms with it and the image's file after the answer.
TEST_F(channel_commands, image_files)
{
    const std::string first = "first picture", second = "second picture";
    const auto edit_image = [](std::uint64_t channel_id, const std::string& bytes, const std::string& digest) {
        auto request = on_channel<channel_edit_request>(channel_id);
        request->mask = channel_edit_request::mask_image;
        request->name = "unused";
        request->image = bytes;
        request->image_hash = digest;
        request->image_size = static_cast<std::uint32_t>(bytes.size());
        return request;
    };
    const auto has_image = [](std::uint64_t channel_id) {
        return value("SELECT image_hash IS NOT NULL FROM channel WHERE id = " + std::to_string(channel_id)) == "1";
    };
    ASSERT_EQ(status_of(founder, *edit_image(2, first, sha512(first))), 0);
    ASSERT_EQ(status_of(founder, *edit_image(1, first, sha512(first))), 0);
    EXPECT_TRUE(has_image(2));

    // A mismatch: 4, nothing changed.
    EXPECT_EQ(status_of(founder, *edit_image(2, second, sha512(first))),
              code(data_status::invalid_hash));
    EXPECT_FALSE(boost::filesystem::exists(obj_path(second)));

    // Replaced on channel 2 while channel 1 still names it: the file stays.
    ASSERT_EQ(status_of(founder, *edit_image(2, second, sha512(second))), 0);
    settle();
    EXPECT_TRUE(boost::filesystem::exists(obj_path(first)));
    EXPECT_TRUE(boost::filesystem::exists(obj_path(second)));

    // Cleared on channel 1, which named it last: the file goes after the answer.
    ASSERT_EQ(status_of(founder, *edit_image(1, "", "")), 0);
    settle();
    EXPECT_FALSE(has_image(1));
    EXPECT_EQ(value("SELECT image_size FROM channel WHERE id = 1"), "NULL");
    EXPECT_FALSE(boost::filesystem::exists(obj_path(first)));

    // The removal: the rooms by cascade, the image's file after the answer.
    execute("INSERT INTO room(channel_id, owner_id, created, name) VALUES (2, " + std::to_string(founder.id) +
            ", 1, 'inside')");
    ASSERT_EQ(status_of(founder, *on_channel<channel_remove_request>(2)), 0);
    settle();
    EXPECT_EQ(value("SELECT COUNT(*) FROM room WHERE channel_id = 2"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel_user WHERE channel_id = 2"), "0");
    EXPECT_FALSE(boost::filesystem::exists(obj_path(second)));
}

// The caller's state is stored as sent: a lower last read id replaces, 0 clears it.
TEST_F(channel_commands, state_as_sent)
{
    const auto mark = [&](std::uint64_t last_read_id) {
        auto request = on_channel<channel_edit_state_request>(2);
        request->mask = channel_edit_state_request::mask_last_read_id;
        request->last_read_id = last_read_id;
        EXPECT_EQ(status_of(member, *request), 0);
        return value("SELECT last_read_id FROM user_channel_state WHERE channel_id = 2 AND owner_id = " +
                     std::to_string(member.id));
    };
    EXPECT_EQ(mark(40), "40");
    EXPECT_EQ(mark(12), "12");
    EXPECT_EQ(status_of(member, *mute(2)), 0);
    EXPECT_EQ(mark(0), "NULL");
    EXPECT_EQ(value("SELECT muted FROM user_channel_state WHERE channel_id = 2"), "1");
}

TEST_F(channel_commands, reads)
{
    // A channel without rooms: the record with no rooms, and an empty rooms answer.
    const auto open = ask<channel_get_response>(outsider, *on_channel<channel_get_request>(1));
    ASSERT_TRUE(open && open->channel);
    EXPECT_TRUE(open->channel->rooms.empty());
    EXPECT_TRUE(open->channel->users.empty());
    const auto rooms = ask<channel_get_rooms_response>(outsider, *on_channel<channel_get_rooms_request>(1));
    ASSERT_TRUE(rooms);
    EXPECT_EQ(rooms->status, data_status::none);
    EXPECT_TRUE(rooms->rooms.empty());

    // A secret channel comes with its rooms, the roles and the users it admits.
    execute("INSERT INTO room(channel_id, owner_id, created, name) VALUES (2, " + std::to_string(founder.id) +
            ", 1, 'inside')");
    const auto hidden = ask<channel_get_response>(member, *on_channel<channel_get_request>(2));
    ASSERT_TRUE(hidden && hidden->channel);
    EXPECT_NE(hidden->channel->bits.load() & channel_data::bit_secret, 0u);
    ASSERT_EQ(hidden->channel->rooms.size(), 1u);
    ASSERT_EQ(hidden->channel->roles.size(), 1u);
    EXPECT_EQ(hidden->channel->roles[0]->id, granted_role);
    ASSERT_EQ(hidden->channel->users.size(), 1u);
    EXPECT_EQ(hidden->channel->users[0]->id, member.id);

    // An image whose file is missing: 0 and no bytes.
    execute("UPDATE channel SET image_hash = x'" + std::string(128, 'a') + "' WHERE id = 1");
    const auto image = ask<channel_get_image_response>(outsider, *on_channel<channel_get_image_request>(1));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, data_status::none);
    EXPECT_TRUE(image->image.empty());

    // An administrator reading a channel that does not exist: 0 and no record.
    const auto missing = ask<channel_get_response>(admin, *on_channel<channel_get_request>(99));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, data_status::none);
    EXPECT_FALSE(missing->channel);
}

// `count` users of the test's own, each with full-size public keys, a 64-byte hash and
// digest and a name of 32 bytes: the widest record a user has in an answer.
void add_wide_users(int count, const std::string& prefix)
{
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
            ") INSERT INTO user(active, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
            "image_hash, kyber_public_key, modified, name) SELECT 1, 1, randomblob(2592), randomblob(32), "
            "randomblob(64), '" + prefix + "' || i, randomblob(64), randomblob(1568), 1, printf('" + prefix +
            "%031d', i) FROM n");
}

// A secret channel holds at most 128 direct members, so that its read, which lists every
// member with its keys, fits one frame even beside the largest share of rooms a channel may
// hold and every role there may be. The bound takes no other path by surprise: a member already listed is refreshed, a
// public channel (whose read lists nobody) holds more, but is not made secret with them.
TEST_F(channel_commands, a_secret_channel_at_its_member_bound)
{
    add_wide_users(static_cast<int>(channel_member_limit) - 1, "w");
    execute("INSERT INTO channel_user(channel_id, user_id, created) SELECT 2, id, 1 FROM user WHERE name LIKE 'w%'");
    execute("INSERT INTO channel_user(channel_id, user_id, created) SELECT 1, id, 1 FROM user WHERE name LIKE 'w%' "
            "OR id = " + std::to_string(member.id));
    // The channel and a room whose glyph takes its share to just under the bound.
    execute("INSERT INTO room(channel_id, owner_id, created, name, type, glyph) VALUES (2, " +
            std::to_string(founder.id) + ", 1, 'wide', 1, zeroblob(" +
            std::to_string(channel_share_limit_bytes - 1024) + "))");

    const status_case cases[] = {
        {"the next member of the secret channel", admin,
         [&] { return with_user<channel_add_user_request>(2, outsider.id); }, data_status::invalid_limit},
        {"the same by one who may change its members", founder,
         [&] { return with_user<channel_add_user_request>(2, holder.id); }, data_status::invalid_limit},
        {"a member already listed is refreshed", founder,
         [&] { return with_user<channel_add_user_request>(2, member.id); }, data_status::none},
        {"a public channel holds more", admin, [&] { return with_user<channel_add_user_request>(1, outsider.id); },
         data_status::none},
        {"but is not made secret with them", founder, [] { return make_secret(1, true); },
         data_status::invalid_limit},
    };
    expect_statuses(cases);
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel_user WHERE channel_id = 2"), "128");
    EXPECT_EQ(value("SELECT secret FROM channel WHERE id = 1"), "0");
    EXPECT_NE(log_text("audit").find("Invalid Limit in channel_add_user_command (Admin)"), std::string::npos);

    // Every role there may be, each with the widest name, granted on the channel.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(max_roles) + " - (SELECT COUNT(*) FROM role)) INSERT INTO role(created, name) SELECT 1, "
            "printf('%0" + std::to_string(max_role_name_bytes) + "d', i) FROM n");
    execute("INSERT INTO channel_role(channel_id, role_id, created) SELECT 2, id, 1 FROM role WHERE id NOT IN "
            "(SELECT role_id FROM channel_role WHERE channel_id = 2)");

    for (auto* reader : {&member, &admin}) {
        SCOPED_TRACE(reader->name);
        const auto read = ask<channel_get_response>(*reader, *on_channel<channel_get_request>(2));
        ASSERT_TRUE(read && read->channel);
        EXPECT_EQ(read->status, data_status::none);
        EXPECT_EQ(read->channel->users.size(), channel_member_limit);
        EXPECT_EQ(read->channel->rooms.size(), 1u);
        EXPECT_EQ(read->channel->roles.size(), max_roles);
    }
    // One member fewer, the next one is taken.
    execute("DELETE FROM channel_user WHERE channel_id = 2 AND user_id = " + std::to_string(member.id));
    EXPECT_EQ(status_of(admin, *with_user<channel_add_user_request>(2, outsider.id)), 0);
}

std::shared_ptr<room_add_request> add_room(std::uint64_t channel_id, const std::string& glyph)
{
    static std::uint64_t next_timestamp = 7'000;
    auto request = std::make_shared<room_add_request>();
    request->id = 1;
    request->timestamp = ++next_timestamp;
    request->channel_id = channel_id;
    request->name = "room";
    request->room_type = 1;
    request->glyph = glyph;
    return request;
}

std::shared_ptr<room_edit_request> edit_room_glyph(std::uint64_t channel_id, std::uint64_t room_id,
                                                   const std::string& glyph)
{
    auto request = std::make_shared<room_edit_request>();
    request->id = 1;
    request->channel_id = channel_id;
    request->room_id = room_id;
    request->mask = 1u << 1;
    request->glyph = glyph;
    return request;
}

std::shared_ptr<channel_edit_request> edit_glyph(std::uint64_t channel_id, const std::string& glyph)
{
    auto request = edit_rank(channel_id);
    request->mask = channel_edit_request::mask_glyph;
    request->glyph = glyph;
    return request;
}

// The channel overview lists every channel with every room, a channel's read the channel with
// its rooms: a channel or room made or edited is refused with 7 where it would take the whole
// tree or its channel's share past its bound, and nothing of it is kept. A change that adds
// no weight passes even where the tree is past its bound. Each row runs on the rows before.
TEST_F(channel_commands, the_channel_tree_stays_within_one_answer)
{
    const std::string kilobytes_100(100 * 1024, 'g');
    execute("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (60, 2, " +
            std::to_string(founder.id) + ", 1, 'r', 1)");
    const auto rows = [] { return value("SELECT COUNT(*) || '/' || (SELECT COUNT(*) FROM channel) FROM room"); };
    const status_case cases[] = {
        {"a room within the share", founder, [&] { return add_room(2, kilobytes_100); }, data_status::none},
        {"a second one", founder, [&] { return add_room(2, kilobytes_100); }, data_status::none},
        {"a third one passes the channel's share", founder, [&] { return add_room(2, kilobytes_100); },
         data_status::invalid_limit},
        {"a room edited past it", founder, [&] { return edit_room_glyph(2, 60, kilobytes_100); },
         data_status::invalid_limit},
        {"the channel edited past it", founder, [&] { return edit_glyph(2, kilobytes_100); },
         data_status::invalid_limit},
        {"a room edited within it", founder, [&] { return edit_room_glyph(2, 60, std::string(1024, 'h')); },
         data_status::none},
        {"channels that fill the tree, each within its share; then a room past the tree's bound", founder,
         [&] {
             for (int n = 0; n < 4; ++n)
                 execute("INSERT INTO channel(owner_id, created, name, secret, glyph) VALUES (" +
                         std::to_string(founder.id) + ", 1, 'full', 0, zeroblob(204800))");
             return add_room(1, std::string(30 * 1024, 'g'));
         },
         data_status::invalid_limit},
        {"a channel past the tree's bound", founder,
         [&] {
             auto request = add(false, "late");
             request->glyph = std::string(40 * 1024, 'g');
             return request;
         },
         data_status::invalid_limit},
        {"a small one still fits", founder, [] { return add(false, "small"); }, data_status::none},
        {"past the bound, an edit that adds nothing passes", founder,
         [&] {
             execute("UPDATE channel SET glyph = zeroblob(300000) WHERE id = 1");
             return edit_room_glyph(2, 60, "");
         },
         data_status::none},
    };
    expect_statuses(cases);
    EXPECT_EQ(rows(), "3/8");
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE name = 'late'"), "0");
    EXPECT_EQ(value("SELECT glyph FROM room WHERE id = 60"), "NULL");
    EXPECT_EQ(value("SELECT glyph FROM channel WHERE id = 2"), "NULL");
    execute("UPDATE channel SET glyph = NULL WHERE id = 1");

    // What the bounds hold: every listing of the tree fits one answer.
    const auto overview = ask<server_get_channels_response>(admin, server_get_channels_request());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->status, data_status::none);
    EXPECT_EQ(overview->channels.size(), 8u);
    for (const std::uint64_t channel : {1, 2}) {
        const auto read = ask<channel_get_response>(admin, *on_channel<channel_get_request>(channel));
        ASSERT_TRUE(read && read->channel);
        EXPECT_EQ(read->status, data_status::none);
    }
}

// The tree's weight follows every change that moves it, removals with their rooms included:
// what a removal frees takes a change the bound refused before, and the totals the bound
// reads equal the tree counted afresh after each row. Each row runs on the rows before.
TEST_F(channel_commands, the_tree_bound_follows_adds_edits_and_removals)
{
    const auto kilobytes = [](std::size_t n) { return std::string(n * 1024, 'g'); };
    const auto wide_channel = [&](const char* name, std::size_t n) {
        auto request = add(false, name);
        request->glyph = kilobytes(n);
        return request;
    };
    const auto id_of = [](const std::string& name) {
        return static_cast<std::uint64_t>(std::stoull(value("SELECT id FROM channel WHERE name = '" + name + "'")));
    };
    const auto remove_room = [&] {
        const std::uint64_t channel = id_of("rooms");
        auto request = on_channel<room_remove_request>(channel);
        request->room_id = std::stoull(value("SELECT MAX(id) FROM room WHERE channel_id = " + std::to_string(channel)));
        return request;
    };
    const status_case cases[] = {
        {"a channel for rooms", founder, [&] { return add(false, "rooms"); }, data_status::none},
        {"three rooms of 80 KB in it", founder,
         [&] {
             for (int n = 0; n < 2; ++n)
                 EXPECT_EQ(status_of(founder, *add_room(id_of("rooms"), kilobytes(80))), 0);
             return add_room(id_of("rooms"), kilobytes(80));
         },
         data_status::none},
        {"three channels of 200 KB", founder,
         [&] {
             EXPECT_EQ(status_of(founder, *wide_channel("w1", 200)), 0);
             EXPECT_EQ(status_of(founder, *wide_channel("w2", 200)), 0);
             return wide_channel("w3", 200);
         },
         data_status::none},
        {"a fourth passes the tree's bound", founder, [&] { return wide_channel("w4", 200); },
         data_status::invalid_limit},
        {"a room removed", founder, remove_room, data_status::none},
        {"makes room for it", founder, [&] { return wide_channel("w4", 200); }, data_status::none},
        {"but not for a fifth", founder, [&] { return wide_channel("w5", 200); }, data_status::invalid_limit},
        {"the channel removed with its rooms", founder, [&] { return on_channel<channel_remove_request>(id_of("rooms")); },
         data_status::none},
        {"makes room for the fifth", founder, [&] { return wide_channel("w5", 200); }, data_status::none},
        {"an edit that grows a channel past the bound", founder, [&] { return edit_glyph(id_of("w1"), kilobytes(220)); },
         data_status::invalid_limit},
        {"an edit that shrinks one", founder, [&] { return edit_glyph(id_of("w1"), ""); }, data_status::none},
        {"makes room for a room", founder, [&] { return add_room(1, kilobytes(150)); }, data_status::none},
    };
    const std::string texts = "IFNULL(octet_length(category), 0) + IFNULL(octet_length(description), 0) + "
                              "IFNULL(octet_length(glyph), 0) + IFNULL(octet_length(image_hash), 0) + "
                              "IFNULL(octet_length(name), 0)";
    const std::string counted = "SELECT (SELECT COUNT(*) FROM channel) || '/' || (SELECT IFNULL(SUM(" + texts +
                                "), 0) FROM channel) || '/' || (SELECT COUNT(*) FROM room) || '/' || (SELECT "
                                "IFNULL(SUM(" + texts + "), 0) FROM room)";
    const std::string kept = "SELECT channels || '/' || channel_bytes || '/' || rooms || '/' || room_bytes FROM "
                             "channel_tree_weight WHERE channel_id = 0";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status_of(c.caller, *c.request()), code(c.status));
        settle();
        EXPECT_EQ(value(kept), value(counted));
    }
    EXPECT_EQ(value("SELECT COUNT(*) FROM room WHERE glyph IS NOT NULL"), "1") << "the rooms went with their channel";
    EXPECT_EQ(value("SELECT COUNT(*) FROM channel WHERE name LIKE 'w%'"), "5");

    const auto overview = ask<server_get_channels_response>(admin, server_get_channels_request());
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->status, data_status::none);
}

} // namespace
} // namespace tav::test
