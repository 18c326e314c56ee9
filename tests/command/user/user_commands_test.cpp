// The user area's commands end to end: the in-process server in admin mode (its first client
// is the administrator), the project's own client, real SQLite files; the other clients'
// devices collect the notifies with the TCP ping.
#include "command/command_frame.h"
#include "command/server_fixture.h"
#include "core/async_result.h"
#include "core/eventually.h"
#include "crypto/content_hash.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/channel/channel_notify.h"
#include "message/data_response.h"
#include "message/role_data.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_image_response.h"
#include "message/user/user_get_response.h"
#include "message/user/user_response.h"
#include "message/user/user_role_notify.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

namespace tav::test {
namespace {

void run_sql(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

// Column 0 of the first row of a test's own query, as text ("NULL" for NULL, "<no row>").
std::string one_value(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    if (!query->next_sql(sql))
        return "<no row>";
    return query->column(0)->is_null() ? "NULL" : query->column(0)->get_string();
}

// A request naming its user by id, or by hash when the id is 0.
template <class Request>
std::shared_ptr<Request> naming(std::uint64_t id, const std::string& hash = {})
{
    auto request = std::make_shared<Request>();
    request->user_id = id;
    request->user_hash = hash;
    return request;
}

template <class Request>
std::shared_ptr<Request> role_change(std::uint64_t id, std::uint64_t role, const std::string& hash = {})
{
    auto request = naming<Request>(id, hash);
    request->role_id = role;
    return request;
}

class user_commands : public server_fixture
{
protected:
    // The administrator first, then Bob, who holds the visible role "Keeper" (10), and Cy,
    // who holds the hidden role "Quiet" (11). Role 1 holds none of the bits the user area
    // asks for.
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ada = join(ada_client, "Ada");
        bob = join(bob_client, "Bob");
        cy = join(cy_client, "Cy");
        ASSERT_NO_FATAL_FAILURE(joins_written({&ada_client, &bob_client, &cy_client}));
        names = {{ada.id, "Ada"}, {bob.id, "Bob"}, {cy.id, "Cy"}};
        run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(10, 1, 'Keeper', 0, 1)");
        run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(11, 1, 'Quiet', 0, 0)");
        run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(10, " + std::to_string(bob.id) + ", 1)");
        run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(11, " + std::to_string(cy.id) + ", 1)");
        default_permissions = one_value("SELECT permissions FROM role WHERE id = 1");
        for (auto* client : {&ada_client, &bob_client, &cy_client})
            news(*client, 0);
    }

    struct joined
    {
        std::uint64_t id = 0;
        std::string hash;
    };

    joined join(test_client& client, const std::string& name)
    {
        client.connect(port);
        EXPECT_EQ(client.handshake(), 0);
        server_join_request request;
        request.id = 1;
        request.name = name;
        const auto answer =
            std::dynamic_pointer_cast<server_join_response>(make_data(client.socket->write_read(request.serialize())));
        EXPECT_TRUE(answer && answer->user);
        return answer && answer->user ? joined{answer->user->id, answer->user->hash} : joined{};
    }

    template <class Response>
    std::shared_ptr<Response> ask(test_client& client, const data& request)
    {
        return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
    }

    // The status and the user id of the answer ({255, 0} when none came).
    std::pair<std::uint8_t, std::uint64_t> answer_of(test_client& client, const data& request)
    {
        const auto answer = ask<user_response>(client, request);
        EXPECT_TRUE(answer);
        return answer ? std::pair{code(answer->status), answer->user_id} : std::pair<std::uint8_t, std::uint64_t>{255, 0};
    }

    std::uint8_t status_of(test_client& client, const data& request) { return answer_of(client, request).first; }

    void set_permissions(std::uint64_t role, std::uint64_t bits)
    {
        run_sql("UPDATE role SET permissions = " + std::to_string(bits) + " WHERE id = " + std::to_string(role));
    }

    std::string name_of(std::uint64_t id) const
    {
        const auto found = names.find(id);
        return found == names.end() ? std::to_string(id) : found->second;
    }

    // One notify as a line ("" for those no test here looks at).
    std::string render(const std::shared_ptr<data>& message) const
    {
        const auto notify = std::dynamic_pointer_cast<data_notify>(message);
        if (!notify)
            return {};
        const std::string by = " by " + name_of(notify->user_id);
        if (const auto role = std::dynamic_pointer_cast<user_role_notify>(message))
            return std::string(role->type == code(data_type::add_role) ? "role+ " : "role- ") +
                   std::to_string(role->role_id) + " of " + name_of(role->user_id) + by;
        if (const auto channel = std::dynamic_pointer_cast<channel_notify>(message))
            return std::string(channel->type == code(data_type::add) ? "channel+ " : "channel- ") +
                   std::to_string(channel->channel_id) + by;
        if (const auto edit = std::dynamic_pointer_cast<user_edit_notify>(message))
            return "edit " + name_of(edit->user_id) + by;
        if (const auto removed = std::dynamic_pointer_cast<user_remove_notify>(message))
            return "remove " + name_of(removed->user_id) + by;
        return {};
    }

    // The notifies the device heard since the last call, waiting until there are `expected`,
    // then past the fan-out of every change answered so far, so that one too many shows; the
    // ring keeps them all, oldest first.
    std::vector<std::string> news(test_client& device, std::size_t expected)
    {
        auto& mark = marks[&device];
        std::vector<std::string> all;
        const auto read = [&] {
            all.clear();
            if (const auto pinged = device.ping()) {
                for (const auto& message : pinged->messages)
                    if (auto line = render(message); !line.empty())
                        all.push_back(std::move(line));
            }
            return all.size() >= mark + expected;
        };
        eventually(read);
        settle();
        read();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())),
                                       all.end());
        mark = all.size();
        return fresh;
    }

    bool stored(const std::string& bytes) const
    {
        return boost::filesystem::exists(boost::filesystem::path(folder.path().string()) / "obj" /
                                         content_hash_base58(bytes));
    }

    std::shared_ptr<user_component> live(std::uint64_t id) const
    {
        const auto user = owner->get<user_map_component>()->get_by_id(id);
        return user ? user->get<user_component>() : nullptr;
    }

    test_client ada_client, bob_client, cy_client;
    joined ada, bob, cy;
    std::map<std::uint64_t, std::string> names;
    std::map<const test_client*, std::size_t> marks;
    std::string default_permissions;
};

// Every command finds its user the same way: the id wins over the hash, a hash of nobody is
// refused with 14; the profile edit takes the caller when named nobody; the access lists
// act on the hash and refuse an id of nobody with 8, echoing the id as sent, and a listing of
// a hash longer than a key hash with 7.
TEST_F(user_commands, target_resolution)
{
    const std::string stranger(64, 's');
    auto get = [&](std::uint64_t id, const std::string& hash) {
        const auto answer = ask<user_get_response>(ada_client, *naming<user_get_request>(id, hash));
        return answer && answer->user ? answer->user->name : std::string("<none>");
    };
    EXPECT_EQ(get(bob.id, cy.hash), "Bob");
    EXPECT_EQ(get(0, cy.hash), "Cy");

    auto edit_name = [](std::uint64_t id, const std::string& hash, const std::string& name) {
        auto request = naming<user_edit_request>(id, hash);
        request->mask = 0x80;
        request->name = name;
        return request;
    };
    const struct
    {
        const char* name;
        std::shared_ptr<data> request;
        std::uint8_t status;
        std::uint64_t user_id; // in the answer
        std::string check;     // the test's own query
        std::string expected;
    } rows[] = {
        {"get by an unknown hash", naming<user_get_request>(0, stranger), 14, 0, "SELECT 1", "1"},
        {"edit naming nobody edits the caller", edit_name(0, "", "Bobby"), 0, bob.id,
         "SELECT name FROM user WHERE id = " + std::to_string(bob.id), "Bobby"},
        {"edit by hash", edit_name(0, cy.hash, "Cyd"), 3, cy.id,
         "SELECT name FROM user WHERE id = " + std::to_string(cy.id), "Cy"},
        {"role by an unknown hash", role_change<user_add_role_request>(0, 10, stranger), 14, 0, "SELECT 1", "1"},
        {"whitelist: the hash wins over the id", naming<user_add_whitelist_request>(bob.id, stranger), 0, bob.id,
         "SELECT COUNT(*) FROM user_whitelist WHERE hash = CAST('" + stranger + "' AS BLOB)", "1"},
        {"whitelist by id lists the user's hash", naming<user_add_whitelist_request>(cy.id), 0, cy.id,
         "SELECT COUNT(*) FROM user_whitelist w JOIN user u ON u.hash = w.hash WHERE u.id = " +
             std::to_string(cy.id),
         "1"},
        {"whitelist by hash answers id 0", naming<user_remove_whitelist_request>(0, stranger), 0, 0,
         "SELECT COUNT(*) FROM user_whitelist", "1"},
        {"whitelist by an unknown id", naming<user_add_whitelist_request>(999), 8, 999,
         "SELECT COUNT(*) FROM user_whitelist", "1"},
        // Every view of a list carries its hashes: none longer than a user's key hash.
        {"whitelist: a hash one byte longer than a key hash", naming<user_add_whitelist_request>(0, stranger + "s"),
         7, 0, "SELECT COUNT(*) FROM user_whitelist", "1"},
        {"blacklist: a hash one byte longer than a key hash", naming<user_add_blacklist_request>(0, stranger + "s"),
         7, 0, "SELECT COUNT(*) FROM user_blacklist", "0"},
        {"whitelist: unlisting a longer hash", naming<user_remove_whitelist_request>(0, stranger + "s"), 0, 0,
         "SELECT COUNT(*) FROM user_whitelist", "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Bob asks where the row is about his own rights, the administrator elsewhere.
        const bool by_bob = std::string(row.name).rfind("edit", 0) == 0;
        auto* client = by_bob ? &bob_client : &ada_client;
        EXPECT_EQ(answer_of(*client, *row.request), (std::pair<std::uint8_t, std::uint64_t>{row.status, row.user_id}));
        EXPECT_EQ(one_value(row.check), row.expected);
    }
    // Each refusal is one line at its status's level, naming the command and the caller by the
    // name it has then (Bob's own edit renamed him).
    EXPECT_TRUE(eventually([&] {
        return count_of(log_text("error"), "Invalid SQL in user_get_command (Ada)") == 1 &&
               count_of(log_text("error"), "Invalid SQL in user_add_role_command (Ada)") == 1 &&
               count_of(log_text("audit"), "Invalid Access in user_edit_command (Bobby)") == 1 &&
               count_of(log_text("warning"), "Invalid Object in user_add_whitelist_command (Ada)") == 1;
    }));
}

// Each guard passes by a role holding its bits, by role 1 holding them and by the admin flag;
// without any, the answer is 3 and nothing changes.
TEST_F(user_commands, guards)
{
    int round = 0;
    const struct
    {
        const char* name;
        std::uint64_t bits;
        std::function<std::shared_ptr<data>()> request;
        std::function<std::string()> state; // what a refusal leaves as it was
    } commands[] = {
        {"user_add_role_command", 0x200, [&] { return role_change<user_add_role_request>(cy.id, 3); },
         [&] { return one_value("SELECT COUNT(*) FROM user_role WHERE role_id = 3"); }},
        {"user_remove_role_command", 0x200, [&] { return role_change<user_remove_role_request>(cy.id, 3); },
         [&] { return one_value("SELECT COUNT(*) FROM user_role WHERE role_id = 3"); }},
        {"user_add_blacklist_command", 0x400,
         [&] { return naming<user_add_blacklist_request>(0, "listed " + std::to_string(++round)); },
         [&] { return one_value("SELECT COUNT(*) FROM user_blacklist"); }},
        {"user_remove_whitelist_command", 0x400, [&] { return naming<user_remove_whitelist_request>(0, "none"); },
         [&] { return one_value("SELECT COUNT(*) FROM user_whitelist"); }},
        {"user_remove_command", 0x1000, [&] { return naming<user_remove_request>(cy.id); },
         [&] { return one_value("SELECT active FROM user WHERE id = " + std::to_string(cy.id)); }},
        {"user_edit_command", 0x1000,
         [&] {
             auto request = naming<user_edit_request>(cy.id);
             request->mask = 0x1; // the avatar
             request->avatar = static_cast<std::uint8_t>(++round);
             return request;
         },
         [&] { return one_value("SELECT avatar FROM user WHERE id = " + std::to_string(cy.id)); }},
    };
    const struct
    {
        const char* caller;
        bool keeper_holds; // Bob's role
        bool default_holds;
        bool by_admin;
        bool allowed;
    } callers[] = {
        {"no right", false, false, false, false},
        {"a role holds the bits", true, false, false, true},
        {"role 1 holds the bits", false, true, false, true},
        {"the admin flag", false, false, true, true},
    };
    for (const auto& command : commands) {
        for (const auto& caller : callers) {
            SCOPED_TRACE(std::string(command.name) + ", " + caller.caller);
            set_permissions(10, caller.keeper_holds ? command.bits : 0);
            set_permissions(1, std::stoull(default_permissions) | (caller.default_holds ? command.bits : 0));
            run_sql("UPDATE user SET active = 1");
            const std::string line = "Invalid Access in " + std::string(command.name) + " (Bob)";
            const auto lines_before = count_of(log_text("audit"), line);
            const auto before = command.state();
            const auto status = status_of(caller.by_admin ? ada_client : bob_client, *command.request());
            if (caller.allowed) {
                EXPECT_EQ(status, 0);
            } else {
                EXPECT_EQ(status, 3);
                EXPECT_EQ(command.state(), before);
                EXPECT_TRUE(eventually([&] { return count_of(log_text("audit"), line) == lines_before + 1; }));
            }
        }
    }
    set_permissions(1, std::stoull(default_permissions));

    // Bit 9 also shows the hidden roles of others in a profile, without refusing anyone; a
    // user sees all of its own.
    auto roles_seen = [&](test_client& client, std::uint64_t id) {
        const auto answer = ask<user_get_response>(client, *naming<user_get_request>(id));
        std::string names;
        if (answer && answer->user)
            for (const auto& role : answer->user->roles)
                names += role->name + " ";
        return names;
    };
    set_permissions(10, 0);
    EXPECT_EQ(roles_seen(bob_client, cy.id), "");
    EXPECT_EQ(roles_seen(cy_client, cy.id), "Quiet ");
    EXPECT_EQ(roles_seen(ada_client, cy.id), "Quiet ");
    set_permissions(10, 0x200);
    EXPECT_EQ(roles_seen(bob_client, cy.id), "Quiet ");

    // Images need bit 20 or bit 12 or the admin flag; without them the image is ignored and
    // the rest of the edit still written.
    const struct
    {
        const char* caller;
        std::uint64_t keeper_bits;
        std::uint64_t default_bits;
        bool by_admin;
        bool image_set;
    } image_callers[] = {
        {"no right", 0, 0, false, false},
        {"bit 20", 0x100000, 0, false, true},
        {"bit 12", 0x1000, 0, false, true},
        {"role 1 holds bit 20", 0, 0x100000, false, true},
        {"the admin flag", 0, 0, true, true},
    };
    for (const auto& caller : image_callers) {
        SCOPED_TRACE(std::string("image, ") + caller.caller);
        set_permissions(10, caller.keeper_bits);
        set_permissions(1, std::stoull(default_permissions) | caller.default_bits);
        const std::string image = std::string("picture of ") + caller.caller;
        auto request = naming<user_edit_request>(bob.id);
        request->mask = 0x4 | 0x80;
        request->name = std::string("Bob ") + std::to_string(++round);
        request->image = image;
        request->image_hash = content_hash(image);
        EXPECT_EQ(status_of(caller.by_admin ? ada_client : bob_client, *request), 0);
        EXPECT_EQ(one_value("SELECT name FROM user WHERE id = " + std::to_string(bob.id)), request->name);
        EXPECT_EQ(stored(image), caller.image_set);
        const auto read = ask<user_get_image_response>(cy_client, *naming<user_get_image_request>(bob.id));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->image == image, caller.image_set);
    }
}

// A role given: the user hears of it, then of each of the role's channels in ascending id.
// A role taken: of it, then of the channels it no longer sees (linked to the role, or owned
// through its secret-channel bit); an administrator of none.
TEST_F(user_commands, role_changes_and_channels)
{
    run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(12, 1, 'Reader', 0, 1)");
    for (const auto& [id, secret] : {std::pair{7, 0}, std::pair{5, 1}, std::pair{6, 1}})
        run_sql("INSERT INTO channel(id, owner_id, created, name, secret) VALUES(" + std::to_string(id) + ", " +
                std::to_string(cy.id) + ", 1, 'c" + std::to_string(id) + "', " + std::to_string(secret) + ")");
    for (const int id : {7, 6, 5})
        run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES(" + std::to_string(id) + ", 12, 1)");
    // Bob sees channel 6 as a member too.
    run_sql("INSERT INTO channel_user(channel_id, user_id, created) VALUES(6, " + std::to_string(bob.id) + ", 1)");

    EXPECT_EQ(answer_of(ada_client, *role_change<user_add_role_request>(0, 12, bob.hash)),
              (std::pair<std::uint8_t, std::uint64_t>{0, bob.id}));
    EXPECT_EQ(news(bob_client, 4), (std::vector<std::string>{"role+ 12 of Bob by Ada", "channel+ 5 by Ada",
                                                              "channel+ 6 by Ada", "channel+ 7 by Ada"}));

    // Taking it: channel 6 stays (membership), channel 7 is public.
    EXPECT_EQ(status_of(ada_client, *role_change<user_remove_role_request>(bob.id, 12)), 0);
    EXPECT_EQ(news(bob_client, 2), (std::vector<std::string>{"role- 12 of Bob by Ada", "channel- 5 by Ada"}));

    // A role not held: nothing changes and nobody hears; the next change is the next news.
    EXPECT_EQ(status_of(ada_client, *role_change<user_remove_role_request>(bob.id, 12)), 0);
    // A missing role is refused before the change.
    EXPECT_EQ(status_of(ada_client, *role_change<user_add_role_request>(bob.id, 999)), 8);
    // (The fan-outs of two changes run side by side: collect the first's before the second.)
    EXPECT_EQ(status_of(ada_client, *role_change<user_add_role_request>(ada.id, 12)), 0);
    EXPECT_EQ(news(ada_client, 4), (std::vector<std::string>{"role+ 12 of Ada by Ada", "channel+ 5 by Ada",
                                                              "channel+ 6 by Ada", "channel+ 7 by Ada"}));
    EXPECT_EQ(status_of(ada_client, *role_change<user_remove_role_request>(ada.id, 12)), 0);
    EXPECT_EQ(news(ada_client, 1), (std::vector<std::string>{"role- 12 of Ada by Ada"}));
    EXPECT_EQ(news(bob_client, 0), std::vector<std::string>{});

    // An owner sees its secret channel while a role of its holds the secret-channel bit:
    // taking the one such role takes the channel, though no link names it.
    run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(13, 1, 'Owner', 128, 1)");
    run_sql("INSERT INTO channel(id, owner_id, created, name, secret) VALUES(8, " + std::to_string(bob.id) +
            ", 1, 'c8', 1)");
    EXPECT_EQ(status_of(ada_client, *role_change<user_add_role_request>(bob.id, 13)), 0);
    EXPECT_EQ(news(bob_client, 1), std::vector<std::string>{"role+ 13 of Bob by Ada"});
    EXPECT_EQ(status_of(ada_client, *role_change<user_remove_role_request>(bob.id, 13)), 0);
    EXPECT_EQ(news(bob_client, 2), (std::vector<std::string>{"role- 13 of Bob by Ada", "channel- 8 by Ada"}));
}

// A removal queued behind a grant of the same role reads what the user saw once the grant has
// run: the channel the grant opened is lost again, and the user hears of it both ways.
TEST_F(user_commands, a_removal_behind_a_grant_reads_the_channels_the_grant_opened)
{
    run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(12, 1, 'Reader', 0, 1)");
    run_sql("INSERT INTO channel(id, owner_id, created, name, secret) VALUES(5, " + std::to_string(ada.id) +
            ", 1, 'c5', 1)");
    run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES(5, 12, 1)");
    set_permissions(10, 0x200); // Bob's role may give and take roles.
    const auto held = [] { return one_value("SELECT COUNT(*) FROM user_role WHERE role_id = 12"); };
    // The server strand is held while the grant's change queues and the removal's checks run;
    // the two arrive from two connections, so a loaded machine may queue them the other way
    // round: that attempt shows nothing and is made again, with twice the time to queue (the
    // last holds the strand well within the clients' wait for their answers).
    for (int attempt = 1; attempt <= 7; ++attempt) {
        const auto queue_time = std::chrono::milliseconds(20 << (attempt - 1));
        std::promise<void> gate;
        boost::asio::post(owner->get<strand_component>()->get_strand(),
                          [opened = gate.get_future().share()] { opened.wait(); });
        auto granted = test::run_async([&] {
            return status_of(ada_client, *role_change<user_add_role_request>(cy.id, 12));
        });
        std::this_thread::sleep_for(queue_time);
        auto removed = test::run_async([&] {
            return status_of(bob_client, *role_change<user_remove_role_request>(cy.id, 12));
        });
        std::this_thread::sleep_for(queue_time);
        gate.set_value();
        ASSERT_EQ(granted.get(), 0);
        ASSERT_EQ(removed.get(), 0);
        if (held() == "0") {
            // The two fan-outs run side by side: the order between them is free.
            auto heard = news(cy_client, 4);
            std::sort(heard.begin(), heard.end());
            EXPECT_EQ(heard, (std::vector<std::string>{"channel+ 5 by Ada", "channel- 5 by Bob",
                                                       "role+ 12 of Cy by Ada", "role- 12 of Cy by Bob"}));
            return;
        }
        news(cy_client, 2);
        ASSERT_EQ(status_of(ada_client, *role_change<user_remove_role_request>(cy.id, 12)), 0);
        news(cy_client, 2);
    }
    FAIL() << "the removal never queued behind the grant";
}

// Table, answer, set, flag: on a public server a connected user blacklisted is refused at its
// next request, and admitted again once taken off.
TEST_F(user_commands, access_lists)
{
    EXPECT_EQ(answer_of(ada_client, *naming<user_add_blacklist_request>(bob.id)),
              (std::pair<std::uint8_t, std::uint64_t>{0, bob.id}));
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM user_blacklist b JOIN user u ON u.hash = b.hash WHERE u.id = " +
                        std::to_string(bob.id)),
              "1");
    EXPECT_TRUE(eventually([&] { return live(bob.id)->is_blacklisted(); }));
    EXPECT_TRUE(owner->get<user_blacklist_component>()->contains(bob.hash));
    EXPECT_FALSE(bob_client.ping());
    EXPECT_EQ(bob_client.refused, static_cast<std::uint8_t>(socket_error::invalid_access));

    // Taking off an unlisted hash changes nothing, even a connected user's flag.
    live(cy.id)->set_whitelisted(true);
    EXPECT_EQ(status_of(ada_client, *naming<user_remove_whitelist_request>(cy.id)), 0);

    EXPECT_EQ(status_of(ada_client, *naming<user_remove_blacklist_request>(0, bob.hash)), 0);
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM user_blacklist"), "0");
    EXPECT_TRUE(eventually([&] { return !live(bob.id)->is_blacklisted(); }));
    EXPECT_FALSE(owner->get<user_blacklist_component>()->contains(bob.hash));
    EXPECT_TRUE(live(cy.id)->is_whitelisted());
    test_client again;
    again.keys = bob_client.keys;
    again.connect(port);
    ASSERT_EQ(again.handshake(), 0);
    EXPECT_TRUE(again.ping());
}

// Removal deactivates the row, deletes the user's push tokens, tells every device and clears
// the live flag; the user's next request makes it active again. An id of nobody answers 0
// and tells nobody.
TEST_F(user_commands, removal)
{
    run_sql("INSERT INTO fcm_token(user_id, platform, token, created, modified) VALUES (" + std::to_string(cy.id) +
            ", 1, 'cy-1', 1, 1), (" + std::to_string(cy.id) + ", 2, 'cy-2', 1, 1), (" + std::to_string(bob.id) +
            ", 1, 'bob', 1, 1)");
    EXPECT_EQ(status_of(ada_client, *naming<user_remove_request>(999)), 0);
    EXPECT_EQ(answer_of(ada_client, *naming<user_remove_request>(0, cy.hash)),
              (std::pair<std::uint8_t, std::uint64_t>{0, cy.id}));
    EXPECT_EQ(one_value("SELECT active FROM user WHERE id = " + std::to_string(cy.id)), "0");
    EXPECT_EQ(one_value("SELECT group_concat(token) FROM fcm_token"), "bob");
    // Before Cy's own next request, which undoes it.
    EXPECT_TRUE(eventually([&] { return !live(cy.id)->is_active(); }));
    for (auto* device : {&ada_client, &bob_client, &cy_client}) {
        EXPECT_EQ(news(*device, 1), std::vector<std::string>{"remove Cy by Ada"});
    }
    EXPECT_TRUE(eventually([&] {
        return live(cy.id)->is_active() &&
               one_value("SELECT active FROM user WHERE id = " + std::to_string(cy.id)) == "1";
    }));
}

// Cy's requests served while its removal waits on the server strand, past the window in which
// their activity would share the last write: their write, queued behind the removal, does not
// make Cy active again, in the row or in memory. Cy's next request does.
TEST_F(user_commands, a_request_served_before_a_removal_does_not_undo_it)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(user_component::shared_write_window + 100));
    std::promise<void> reached;
    std::promise<void> release;
    auto released = release.get_future().share();
    frame::set_change_hook([&, released](const char* name) {
        if (std::string_view(name) == "user_remove_command") {
            reached.set_value();
            released.wait();
        }
    });
    const struct hook_guard
    {
        ~hook_guard() { frame::set_change_hook({}); }
    } unhook;
    auto removal = test::run_async([&] { return status_of(ada_client, *naming<user_remove_request>(cy.id)); });
    ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // The second ping is read once the first's activity is handed to the strand.
    EXPECT_TRUE(cy_client.ping());
    EXPECT_TRUE(cy_client.ping());
    release.set_value();
    EXPECT_EQ(removal.get(), 0);
    settle();
    EXPECT_EQ(one_value("SELECT active FROM user WHERE id = " + std::to_string(cy.id)), "0");
    EXPECT_FALSE(live(cy.id)->is_active());
    EXPECT_TRUE(cy_client.ping());
    EXPECT_TRUE(eventually([&] {
        return live(cy.id)->is_active() &&
               one_value("SELECT active FROM user WHERE id = " + std::to_string(cy.id)) == "1";
    }));
}

// The edit always marks the row active and stamps it, and tells every device; an image is
// verified, stored, and its predecessor's file removed unless another row names it.
TEST_F(user_commands, profile_edit)
{
    auto edit = [](std::uint32_t mask) {
        auto request = naming<user_edit_request>(0);
        request->mask = mask;
        return request;
    };
    // A mask naming only fields the edit ignores still stamps the row and notifies.
    run_sql("UPDATE user SET active = 0, modified = 1 WHERE id = " + std::to_string(bob.id));
    EXPECT_EQ(status_of(bob_client, *edit(0x2)), 0);
    EXPECT_EQ(one_value("SELECT active || ' ' || (modified > 1) FROM user WHERE id = " + std::to_string(bob.id)),
              "1 1");
    EXPECT_EQ(news(cy_client, 1), std::vector<std::string>{"edit Bob by Bob"});

    // The name is held to the join's limit.
    auto named = edit(0x80);
    named->name = std::string(server_join_request::max_name_bytes + 1, 'n');
    EXPECT_EQ(status_of(bob_client, *named), 9);
    named->name.pop_back();
    EXPECT_EQ(status_of(bob_client, *named), 0);
    EXPECT_EQ(one_value("SELECT length(name) FROM user WHERE id = " + std::to_string(bob.id)), "32");
    EXPECT_TRUE(eventually([&] { return count_of(log_text("error"), "Invalid Request in user_edit_command") == 1; }));

    auto picture = [&](const std::string& image, const std::string& digest) {
        auto request = edit(0x4);
        request->image = image;
        request->image_hash = digest;
        request->image_width = 3;
        return status_of(ada_client, *request);
    };
    const std::string hash_of = "SELECT hex(image_hash) || ' ' || IFNULL(image_width, 'NULL') FROM user WHERE id = " +
                                std::to_string(ada.id);
    EXPECT_EQ(picture("first", content_hash("first")), 0);
    EXPECT_TRUE(stored("first"));
    EXPECT_EQ(picture("second", content_hash("wrong")), 4);
    EXPECT_FALSE(stored("second"));
    EXPECT_TRUE(
        eventually([&] { return count_of(log_text("warning"), "Invalid Hash in user_edit_command (Ada)") == 1; }));
    EXPECT_EQ(picture("second", content_hash("second")), 0);
    EXPECT_TRUE(eventually([&] { return !stored("first"); }));
    // Cy's row names the second picture too: clearing Ada's keeps its file.
    run_sql("UPDATE user SET image_hash = (SELECT image_hash FROM user WHERE id = " + std::to_string(ada.id) +
            ") WHERE id = " + std::to_string(cy.id));
    EXPECT_EQ(picture("", ""), 0);
    EXPECT_EQ(one_value(hash_of), " NULL");
    EXPECT_TRUE(stored("second"));

    // Reads: Cy's picture; a missing file or an unknown user reads as no picture, and an
    // unknown user as no record.
    const auto read = ask<user_get_image_response>(bob_client, *naming<user_get_image_request>(cy.id));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image, "second");
    boost::filesystem::remove(boost::filesystem::path(folder.path().string()) / "obj" / content_hash_base58("second"));
    for (const std::uint64_t id : {cy.id, std::uint64_t{999}}) {
        const auto empty = ask<user_get_image_response>(bob_client, *naming<user_get_image_request>(id));
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->status, data_status::none);
        EXPECT_EQ(empty->image, "");
    }
    const auto nobody = ask<user_get_response>(bob_client, *naming<user_get_request>(999));
    ASSERT_TRUE(nobody);
    EXPECT_EQ(nobody->status, data_status::none);
    EXPECT_FALSE(nobody->user);
}

// Every device hears of an edit only when a value clients see changed; the stamp alone is
// no news. The requester's padding reaches neither the others' notify nor, past its bound,
// the requester's own answer.
TEST_F(user_commands, profile_edit_notifies_only_what_changed)
{
    const auto edit = [&](std::uint32_t mask, std::uint8_t avatar, const std::string& name) {
        user_edit_request request;
        request.mask = mask;
        request.avatar = avatar;
        request.name = name;
        request.padding = 60'000;
        const auto answer = ask<user_response>(bob_client, request);
        EXPECT_TRUE(answer);
        if (answer) {
            EXPECT_EQ(answer->status, data_status::none);
            EXPECT_EQ(answer->padding, data::max_answer_padding);
        }
    };
    // Ada's avatar, set anew each time: news every device hears after Bob's edit.
    std::uint8_t marker = 0;
    const struct
    {
        const char* name;
        std::uint32_t mask;
        std::uint8_t avatar;
        const char* user_name;
        bool heard;
    } rows[] = {
        {"the unused bit only", 0x2, 0, "", false},
        {"a new avatar", 0x1, 5, "", true},
        {"the same avatar", 0x1, 5, "", false},
        {"the same name", 0x80, 0, "Bob", false},
        {"the same avatar and name, and the unused bit", 0x83, 5, "Bob", false},
        {"a new name", 0x80, 0, "Bobby", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        edit(row.mask, row.avatar, row.user_name);
        user_edit_request mark;
        mark.mask = 0x1;
        mark.avatar = ++marker;
        ASSERT_EQ(status_of(ada_client, mark), 0);
        std::vector<std::string> expected;
        if (row.heard)
            expected.push_back("edit Bob by Bob");
        expected.push_back("edit Ada by Ada");
        auto heard = news(cy_client, expected.size());
        std::sort(heard.begin(), heard.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
    }

    const auto pinged = cy_client.ping();
    ASSERT_TRUE(pinged);
    std::size_t from_bob = 0;
    for (const auto& message : pinged->messages) {
        const auto notify = std::dynamic_pointer_cast<user_edit_notify>(message);
        if (notify && static_cast<const data_notify&>(*notify).user_id == bob.id) {
            ++from_bob;
            EXPECT_EQ(notify->padding, 0);
        }
    }
    EXPECT_EQ(from_bob, 2u);
}

// The caller's state toward another user: only the columns the mask names, the marker as
// sent (0 as NULL, backwards too); a user id of nobody is refused with 8.
TEST_F(user_commands, per_peer_state)
{
    const struct
    {
        const char* name;
        std::uint64_t peer;
        std::uint32_t mask;
        std::uint64_t last_read_id;
        bool muted;
        std::uint8_t status;
        std::string row; // last_read_id and muted after the request
    } rows[] = {
        {"marker only, new row", 0, 0x1, 40, true, 0, "40 NULL"},
        {"mute only", 0, 0x2, 7, true, 0, "40 1"},
        {"marker backwards", 0, 0x1, 12, false, 0, "12 1"},
        {"both, unmuting, marker cleared", 0, 0x3, 0, false, 0, "NULL 0"},
        {"neither bit", 0, 0x4, 99, true, 0, "NULL 0"},
        {"an unknown user", 999, 0x3, 5, true, 8, "NULL 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto request = naming<user_edit_state_request>(row.peer == 0 ? cy.id : row.peer);
        request->mask = row.mask;
        request->last_read_id = row.last_read_id;
        request->set_flag(user_edit_state_request::flag_muted, row.muted);
        EXPECT_EQ(status_of(bob_client, *request), row.status);
        EXPECT_EQ(one_value("SELECT IFNULL(last_read_id, 'NULL') || ' ' || IFNULL(muted, 'NULL') FROM user_user_state "
                            "WHERE owner_id = " +
                            std::to_string(bob.id) + " AND user_id = " + std::to_string(cy.id)),
                  row.row);
    }
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM user_user_state"), "1");
}

} // namespace
} // namespace tav::test
