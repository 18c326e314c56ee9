// The role commands and the access list views end to end: the in-process server in admin
// mode (its first client is the administrator), the project's client, real SQLite files.
#include "command/server_fixture.h"
#include "db/sql_column.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/data_response.h"
#include "message/role_data.h"
#include "message/server/server_add_role_notify.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_role_response.h"
#include "message/server/server_edit_role_notify.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_edit_role_response.h"
#include "message/server/server_get_blacklist_request.h"
#include "message/server/server_get_blacklist_response.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_response.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_role_users_response.h"
#include "message/server/server_get_roles_request.h"
#include "message/server/server_get_roles_response.h"
#include "message/server/server_get_whitelist_request.h"
#include "message/server/server_get_whitelist_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_remove_role_notify.h"
#include "message/server/server_remove_role_request.h"
#include "message/server/server_remove_role_response.h"
#include "message/user/user_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tav::test {
namespace {

// Sends one request, blocks for the reply and decodes it as the response type the caller names. A
// reply of another type fails the cast and comes back null, so callers check the pointer before
// reading it.
template <class Response>
std::shared_ptr<Response> exchange(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

// Writes straight to the database, past the server's commands and their guards. The tests count on
// the server seeing such rows at its next request.
void run_sql(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

// Column 0 of every row of a test's own query, as text ("" for NULL).
std::vector<std::string> column_of(const std::string& sql)
{
    // Declared before the query so that it is destroyed after it; the query works on this
    // connection until the function returns.
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    std::vector<std::string> values;
    // The first call runs the statement and steps to its first row, later calls step on. A
    // statement that yields no row leaves the vector empty.
    for (bool row = query->next_sql(sql); row; row = query->next())
        values.push_back(query->column(0)->is_null() ? std::string() : query->column(0)->get_string());
    return values;
}

// The first row only. No row gives "<no row>", which keeps it apart from a NULL or empty value,
// both of which read as "".
std::string one_value(const std::string& sql)
{
    const auto values = column_of(sql);
    return values.empty() ? "<no row>" : values.front();
}

// Every role row, for "nothing changed".
std::vector<std::string> role_rows()
{
    // In SQL, joining with NULL gives NULL, so without IFNULL one unset column would turn the
    // whole row into "" and hide changes in it. With the last three columns NULL, role 101 reads
    // "101|spare 101|||". The fixed order lets two snapshots be compared directly.
    return column_of("SELECT id || '|' || name || '|' || IFNULL(color, '') || '|' || IFNULL(modified, '') || '|' || "
                     "IFNULL(permissions, '') FROM role ORDER BY id");
}

class server_role_commands : public server_fixture
{
protected:
    // The administrator first (admin mode), then a plain user who holds the role "Keeper".
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        admin_id = join(admin, "Ada");
        bob_id = join(bob, "Bob");
        // Permissions 0, so Bob gains no right from this role until a test raises its bits. The
        // rows are inserted after the joins because the membership needs Bob's id.
        run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(10, 1, 'Keeper', 0, 1)");
        run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(10, " + std::to_string(bob_id) + ", 1)");
    }

    // Connects, shakes hands and joins, in that order, and returns the new user's id, or 0 if the
    // join failed. It uses EXPECT because gtest's ASSERT macros return without a value and so
    // don't compile in a function that returns one.
    std::uint64_t join(test_client& client, const std::string& name)
    {
        client.connect(port);
        EXPECT_EQ(client.handshake(), 0);
        server_join_request request;
        request.name = name;
        const auto joined = exchange<server_join_response>(client, request);
        EXPECT_TRUE(joined && joined->user);
        return joined && joined->user ? joined->user->id : 0;
    }

    // Decodes the reply through the common response base, so one helper serves every command in
    // the guards table. Without a usable reply it returns 255, which also fails the caller's
    // comparison with 0 or 3.
    std::uint8_t status_of(test_client& client, const data& request)
    {
        const auto answer =
            std::dynamic_pointer_cast<data_response>(make_data(client.socket->write_read(request.serialize())));
        EXPECT_TRUE(answer);
        return answer ? answer->status : 255;
    }

    // The role notifies a device holds, as "type role_id acting_user", waiting until there
    // are at least `expected` of them.
    std::vector<std::string> role_notifies(test_client& device, std::size_t expected)
    {
        std::vector<std::string> seen;
        // Pings up to 200 times and judges each reply by itself: the list is cleared every round,
        // not added up. If the count is never reached, the last round's list is returned and the
        // caller's comparison fails. When the expected count is already there, one ping is enough,
        // so a notify that arrives later shows up only in a later call.
        for (int round = 0; round < 200; ++round) {
            const auto pinged = device.ping();
            seen.clear();
            if (pinged) {
                for (const auto& message : pinged->messages) {
                    // The cast to the shared base lets add, edit and remove notifies through and
                    // drops any other message in the reply.
                    const auto notify = std::dynamic_pointer_cast<server_role_notify>(message);
                    if (notify)
                        seen.push_back(std::to_string(notify->type) + " " + std::to_string(notify->role_id) +
                                       " " + std::to_string(static_cast<const data_notify&>(*notify).user_id));
                }
            }
            if (seen.size() >= expected)
                break;
        }
        return seen;
    }

    // The watcher is connected only by the test that needs a second device, and it does not join
    // as a user.
    test_client admin, bob, watcher;
    std::uint64_t admin_id = 0, bob_id = 0;
};

// Each guard passes by a role holding its bit, by role 1 given the bit and by the admin flag;
// a refusal answers 3, writes an audit line and changes nothing.
TEST_F(server_role_commands, guards)
{
    // The request lambdas capture both counters by reference and read them when called, so each
    // row gets current values. Ids from 101 up stay clear of role 1 and of Keeper's 10.
    std::uint64_t next_role = 100;
    std::uint64_t stamp = 1000;
    // The request of one row; the role changes act on a role of their own.
    const struct
    {
        const char* name;
        // The permission the guard asks for; the loop grants it to Keeper or to role 1 as the
        // caller row says.
        std::uint64_t bit;
        std::function<std::shared_ptr<data>()> request;
    } commands[] = {
        {"server_get_role_users_command", 0x200,
         [] {
             auto request = std::make_shared<server_get_role_users_request>();
             request->role_id = 10;
             return request;
         }},
        {"server_get_blacklist_command", 0x400, [] { return std::make_shared<server_get_blacklist_request>(); }},
        {"server_get_whitelist_command", 0x400, [] { return std::make_shared<server_get_whitelist_request>(); }},
        {"server_add_role_command", 0x200,
         [&] {
             // Name and timestamp must both be new each time: a repeated timestamp is answered
             // with the earlier role's id, and a taken name is refused with 2. The first call
             // gives "made 1001" with timestamp 1001; the increment has to come before the
             // timestamp is copied.
             auto request = std::make_shared<server_add_role_request>();
             request->name = "made " + std::to_string(++stamp);
             request->timestamp = stamp;
             return request;
         }},
        {"server_edit_role_command", 0x200,
         [&] {
             auto request = std::make_shared<server_edit_role_request>();
             request->role_id = next_role;
             request->mask = server_edit_role_request::mask_color;
             request->color = 7;
             return request;
         }},
        {"server_remove_role_command", 0x200,
         [&] {
             // An allowed removal uses up its role, which is why the loop makes a new one for
             // every row.
             auto request = std::make_shared<server_remove_role_request>();
             request->role_id = next_role;
             return request;
         }},
    };
    const struct
    {
        const char* caller;
        bool by_admin;
        std::uint64_t keeper_bits; // held by Bob's role
        bool role1_given_bit;
        bool only_0x200; // Keeper holds 0x200 whatever the command's bit
        bool allowed;
    } callers[] = {
        {"no right", false, 0, false, false, false},
        {"a role holds the bit", false, 1, false, false, true},
        {"role 1 given the bit", false, 0, true, false, true},
        {"the admin flag", true, 0, false, false, true},
        {"a role holds 0x200 only", false, 0, false, true, false},
    };
    // Read once before the loop, because every row below rewrites role 1.
    const std::string default_permissions = one_value("SELECT permissions FROM role WHERE id = 1");
    for (const auto& command : commands) {
        for (const auto& caller : callers) {
            SCOPED_TRACE(std::string(command.name) + ", " + caller.caller);
            // "0x200 only" is a refusal only where the guard asks for 0x400.
            const bool allowed = caller.only_0x200 ? command.bit == 0x200 : caller.allowed;
            // keeper_bits counts only as zero or not zero. The 1 in the table becomes 0x400 for
            // the blacklist command and 0x200 for the role commands.
            const std::uint64_t keeper = caller.only_0x200 ? 0x200 : (caller.keeper_bits ? command.bit : 0);
            run_sql("UPDATE role SET permissions = " + std::to_string(keeper) + " WHERE id = 10");
            // Written on every row, so a bit granted to role 1 in one row is gone in the next. The
            // bit is OR-ed in to keep the permissions role 1 already has. std::stoull throws if
            // the stored value is not a number, so role 1 must exist with its permissions set.
            run_sql("UPDATE role SET permissions = " +
                    (caller.role1_given_bit ? std::to_string(std::stoull(default_permissions) | command.bit)
                                            : default_permissions) +
                    " WHERE id = 1");
            ++next_role;
            run_sql("INSERT INTO role(id, created, name) VALUES(" + std::to_string(next_role) + ", 1, 'spare " +
                    std::to_string(next_role) + "')");

            // Taken after all the setup writes, so any difference found later comes from the
            // command itself.
            const auto before = role_rows();
            const auto status = status_of(caller.by_admin ? admin : bob, *command.request());
            if (allowed) {
                EXPECT_EQ(status, 0);
            } else {
                EXPECT_EQ(status, 3);
                EXPECT_EQ(role_rows(), before);
                // The name can be fixed to Bob because the administrator's row is always an
                // allowed one.
                EXPECT_NE(log_text("audit").find("Invalid Access in " + std::string(command.name) + " (Bob)"),
                          std::string::npos);
            }
        }
    }
}

// Creation, edit and removal: what each answers, what it stores, and which of them another
// device hears of (role id and acting user).
TEST_F(server_role_commands, role_changes)
{
    watcher.connect(port);
    ASSERT_EQ(watcher.handshake(), 0);
    // Shows that the device gets answers before the first change is made, since all later checks
    // compare its exact list of notifies.
    ASSERT_TRUE(watcher.ping());
    const std::string acting = " " + std::to_string(admin_id);
    const std::string added = std::to_string(code(data_type::add_role)) + " ";
    const std::string edited = std::to_string(code(data_type::edit_role)) + " ";
    const std::string removed = std::to_string(code(data_type::remove_role)) + " ";

    // An add naming a role is answered at once, as sent.
    server_add_role_request named;
    named.role_id = 77;
    named.name = "Named";
    // Bob sends this without holding the right: a fresh add from him would be refused with 3.
    // Status 0 with id 77 shows that a request carrying a role id is answered before the guard,
    // and the count shows that nothing is stored.
    const auto named_answer = exchange<server_add_role_response>(bob, named);
    ASSERT_TRUE(named_answer);
    EXPECT_EQ(named_answer->status, 0);
    EXPECT_EQ(named_answer->role_id, 77u);
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM role WHERE name = 'Named'"), "0");

    // A fresh add: limits sent as 0 stay NULL.
    server_add_role_request add;
    // The repeated add in the table below sends this same timestamp.
    add.timestamp = 5000;
    add.name = "Mods";
    add.color = 3;
    add.permissions = 0x200;
    add.set_flag(server_add_role_request::flag_visible, true);
    const auto first = exchange<server_add_role_response>(admin, add);
    ASSERT_TRUE(first);
    // Stops the test on failure, because every later query and expected notify is built from this
    // id.
    ASSERT_EQ(first->status, 0);
    const auto id = first->role_id;
    const std::string mods = std::to_string(id);
    // The four values are joined without separators: two unset limits, visible 1, then the owner.
    // With an administrator id of 5 the text would be "nullnull15", which also proves that the
    // acting user became the owner.
    EXPECT_EQ(one_value("SELECT IFNULL(attachment_size, 'null') || IFNULL(message_size, 'null') || visible || "
                        "owner_id FROM role WHERE id = " + mods),
              "nullnull1" + std::to_string(admin_id));
    // Grows through the whole test. Each check compares the full list, so an extra, missing or
    // misordered notify fails it.
    std::vector<std::string> expected = {added + mods + acting};
    EXPECT_EQ(role_notifies(watcher, expected.size()), expected);

    // The rows run in order against the one role made above and build on each other: the renaming
    // row expects the name still to be "Mods", and the row that removes the role has to stay last.
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<data>()> request;
        std::uint8_t status;
        std::uint64_t role_id; // answered
        std::string check_sql, check_value;
        bool notifies;
    } cases[] = {
        {"a repeated timestamp answers the first id",
         [&] {
             auto again = std::make_shared<server_add_role_request>();
             again->timestamp = 5000;
             again->name = "Other";
             return again;
         },
         0, id, "SELECT COUNT(*) FROM role WHERE name = 'Other'", "0", false},
        {"a name differing only in case",
         [&] {
             // A new timestamp, so the request is not taken for a repeat and reaches the name
             // check. The refusal answers id 0, as no role was made.
             auto clash = std::make_shared<server_add_role_request>();
             clash->timestamp = 5001;
             clash->name = "MODS";
             return clash;
         },
         2, 0, "SELECT COUNT(*) FROM role WHERE name = 'Mods'", "1", false},
        {"an edit stores a limit of 0 as 0",
         [&] {
             // Both limits keep the request's default of 0. The mask marks them as sent, so they
             // are stored as 0, whereas an add turns 0 into NULL.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = id;
             edit->mask = server_edit_role_request::mask_attachment_size | server_edit_role_request::mask_message_size;
             return edit;
         },
         0, id, "SELECT attachment_size || '/' || message_size FROM role WHERE id = " + mods, "0/0", true},
        {"an edit renaming onto another name, case aside",
         [&] {
             // Clashes with "Keeper" from SetUp. Unlike the refused add, a refused edit answers
             // the id it was asked to change.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = id;
             edit->mask = server_edit_role_request::mask_name;
             edit->name = "keeper";
             return edit;
         },
         2, id, "SELECT name FROM role WHERE id = " + mods, "Mods", false},
        {"an edit of a missing id",
         [] {
             // Status 0 does not mean that something changed: the id is echoed, no row appears and
             // no device is notified. The removal of a missing id below behaves the same way.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = 999;
             edit->mask = server_edit_role_request::mask_color;
             return edit;
         },
         0, 999, "SELECT COUNT(*) FROM role WHERE id = 999", "0", false},
        {"a removal of a missing id",
         [] {
             auto remove = std::make_shared<server_remove_role_request>();
             remove->role_id = 999;
             return remove;
         },
         0, 999, "SELECT COUNT(*) FROM role WHERE id = 999", "0", false},
        {"a removal takes the role's memberships",
         [&] {
             // The rows are added when the request is built, just before it is sent. The role then
             // has a member and a channel, and the check adds up three counts; as none can be
             // negative, a sum of 0 means that all three tables are clear of it.
             run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(" + mods + ", " +
                     std::to_string(bob_id) + ", 1)");
             run_sql("INSERT INTO channel(id, owner_id, created, name) VALUES(50, " + std::to_string(bob_id) +
                     ", 1, 'hall')");
             run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES(50, " + mods + ", 1)");
             auto remove = std::make_shared<server_remove_role_request>();
             remove->role_id = id;
             return remove;
         },
         0, id,
         "SELECT (SELECT COUNT(*) FROM role WHERE id = " + mods +
             ") + (SELECT COUNT(*) FROM user_role WHERE role_id = " + mods +
             ") + (SELECT COUNT(*) FROM channel_role WHERE role_id = " + mods + ")",
         "0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = c.request();
        // Add, edit and remove answers share this base, which carries both the status and the role
        // id.
        const auto answer = std::dynamic_pointer_cast<server_role_response>(
            make_data(admin.socket->write_read(request->serialize())));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(answer->role_id, c.role_id);
        EXPECT_EQ(one_value(c.check_sql), c.check_value);
        // None of the add rows notifies, so the choice is only between edit and removal.
        if (c.notifies)
            expected.push_back((request->type == code(data_type::edit_role) ? edited : removed) + mods + acting);
        // Checked for silent rows too. There the count is already met and the call returns after
        // one ping, so a late notify is caught by a following check.
        EXPECT_EQ(role_notifies(watcher, expected.size()), expected);
    }

    // A last change that notifies: nothing stray came before it.
    server_edit_role_request last;
    // Keeper is used because the role made above has been removed by now.
    last.role_id = 10;
    last.mask = server_edit_role_request::mask_color;
    ASSERT_EQ(status_of(admin, last), 0);
    expected.push_back(edited + "10" + acting);
    EXPECT_EQ(role_notifies(watcher, expected.size()), expected);
}

// get_role shows any role to anyone; get_roles shows the hidden ones only to a caller who may
// manage roles; bit 0 marks role 1, owner the caller's own; the order ignores case.
TEST_F(server_role_commands, role_reads)
{
    // The lower-case name tests the order: sorted by byte value, "beta" would come after "User".
    run_sql("INSERT INTO role(id, owner_id, created, name, visible) VALUES(20, " + std::to_string(bob_id) +
            ", 1, 'beta', 1)");
    run_sql("INSERT INTO role(id, created, name, visible) VALUES(21, 1, 'secret', 0)");

    const struct
    {
        const char* name;
        std::uint64_t role_id;
        // The last three are compared only when the role is found.
        bool found, builtin, owner, visible;
    } reads[] = {
        {"an invisible role", 21, true, false, false, false},
        {"role 1", 1, true, true, false, true},
        {"the caller's own role", 20, true, false, true, true},
        {"no such role", 999, false, false, false, false},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.name);
        server_get_role_request request;
        request.role_id = read.role_id;
        const auto answer = exchange<server_get_role_response>(bob, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 0);
        // A missing role still answers status 0, with an empty pointer. The assertion has to stop
        // a mismatch here, before the role is read.
        ASSERT_EQ(static_cast<bool>(answer->role), read.found);
        if (!read.found)
            continue;
        // Read once, so the three flag checks look at the same value.
        const auto bits = answer->role->bits.load();
        EXPECT_EQ(answer->role->id, read.role_id);
        EXPECT_EQ((bits & role_data::bit_builtin) != 0, read.builtin);
        EXPECT_EQ((bits & role_data::bit_owner) != 0, read.owner);
        EXPECT_EQ((bits & role_data::bit_visible) != 0, read.visible);
    }

    const struct
    {
        const char* name;
        test_client* caller;
        // Expected names in order, each followed by a space, with "*" after a role the caller
        // owns. "beta" is starred for Bob but not for the administrator. Admin, Default and User
        // are not inserted by SetUp or this test, so the list also depends on the roles the server
        // starts with.
        std::string names;
    } lists[] = {
        {"a plain caller: visible only", &bob, "Admin beta* Default Keeper User "},
        {"the admin: every role", &admin, "Admin beta Default Keeper secret User "},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const auto answer = exchange<server_get_roles_response>(*list.caller, server_get_roles_request());
        ASSERT_TRUE(answer);
        // Joining the names into one string lets a single comparison catch a missing role, an
        // extra one, a wrong order or a wrong owner mark.
        std::string names;
        for (const auto& role : answer->roles) {
            names += role->name;
            names += (role->bits.load() & role_data::bit_owner) != 0 ? "* " : " ";
        }
        EXPECT_EQ(names, list.names);
    }
}

} // namespace
} // namespace tav::test
