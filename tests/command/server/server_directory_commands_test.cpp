// The role commands, the access list views, the user listing and search and the channel,
// chat and note overviews end to end: the in-process server in admin mode (its first client
// is the administrator), the project's client, real SQLite files.
#include "command/server/role_checks.h"
#include "command/server_fixture.h"
#include "command/text_checks.h"
#include "core/eventually.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/channel_data.h"
#include "message/data_response.h"
#include "message/data_status.h"
#include "message/file_data.h"
#include "message/note_data.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_blacklist_response.h"
#include "message/server/server_get_channels_response.h"
#include "message/server/server_get_chats_response.h"
#include "message/server/server_get_notes_response.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_response.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_role_users_response.h"
#include "message/server/server_get_roles_response.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_get_users_response.h"
#include "message/server/server_get_whitelist_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/server/server_search_users_request.h"
#include "message/server/server_search_users_response.h"
#include "message/user/user_data.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace tav::test {
namespace {

// Sends one request and waits for its reply. A reply of another type gives a null pointer, because
// the dynamic cast fails, so callers test the result before they read a field.
template <class Response>
std::shared_ptr<Response> exchange(test_client& client, const data& request)
{
    return std::dynamic_pointer_cast<Response>(make_data(client.socket->write_read(request.serialize())));
}

// Runs one statement on a connection held until the function returns. Callers build the text by
// joining ids and fixed names, so a name passed in must hold no single quote.
void run_sql(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

// Column 0 of every row of a test's own query, as text ("" for NULL).
std::vector<std::string> column_of(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    std::vector<std::string> values;
    // The first call runs the statement and tells whether there is a first row, and each later one
    // moves a row on. A query without rows therefore leaves the list empty, while a NULL still
    // adds an entry.
    for (bool row = query->next_sql(sql); row; row = query->next())
        values.push_back(query->column(0)->is_null() ? std::string() : query->column(0)->get_string());
    return values;
}

std::string one_value(const std::string& sql)
{
    const auto values = column_of(sql);
    // The marker tells a missing row from a NULL, which comes back as an empty text. Callers that
    // pass the result to std::stoull get an exception for either, so a row they count on cannot
    // quietly turn into id 0.
    return values.empty() ? "<no row>" : values.front();
}

// Every role row, for "nothing changed".
std::vector<std::string> role_rows()
{
    // In SQL, joining anything with NULL gives NULL, so without IFNULL a role lacking a colour
    // would come back as an empty text and two different states of it would compare equal. The
    // order by id keeps two snapshots comparable row by row.
    return column_of("SELECT id || '|' || name || '|' || IFNULL(color, '') || '|' || IFNULL(modified, '') || '|' || "
                     "IFNULL(permissions, '') FROM role ORDER BY id");
}

// Milliseconds since the system clock's epoch, the unit the tests write to user.modified. A user
// stamped with it counts as lately changed, while one stamped 1 does not.
std::uint64_t now_ms()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Full-size public keys: a user record then carries about 4.3 KB.
constexpr int dilithium_key_bytes = 2592;
constexpr int kyber_key_bytes = 1568;

// A user row of the test's own; its base-58 hash is "Zh" and the name.
std::uint64_t add_user(const std::string& name, bool active, std::uint64_t modified, bool full_keys = false)
{
    // Both key columns are random, at 32 bytes or, with full_keys, at 2592 and 1568 bytes, which
    // makes 4160 bytes of keys for one user before anything else. The hash is random as well, so
    // the access lists can tell these users apart by it. The name "Cara" gives the base-58 hash
    // "ZhCara".
    run_sql("INSERT INTO user(active, created, dilithium_public_key, ed25519_public_key, hash, hash_base58, "
            "kyber_public_key, modified, name) VALUES(" +
            std::string(active ? "1" : "0") + ", 1, randomblob(" +
            std::to_string(full_keys ? dilithium_key_bytes : 32) + "), randomblob(32), randomblob(32), 'Zh" + name +
            "', randomblob(" + std::to_string(full_keys ? kyber_key_bytes : 32) + "), " + std::to_string(modified) +
            ", '" + name + "')");
    // The new id is found again by name, so the name must be unique within the test; with a
    // duplicate, the id of another row could come back.
    return std::stoull(one_value("SELECT id FROM user WHERE name = '" + name + "'"));
}

// "name[role,role]" per user; a run of users named "f..." shows as one "f*".
std::string render_users(const std::vector<std::shared_ptr<user_data>>& users)
{
    std::string text;
    for (const auto& user : users) {
        if (!user)
            continue;
        // Needs a name of at least one character, since front() on an empty string is undefined.
        // The nameless records that the access lists give for unknown hashes must not be passed
        // here.
        if (user->name.front() == 'f') {
            // The size test keeps size() - 3 from wrapping round on a short text. Users f1, f2, f3
            // and zz give "f* zz[] "; if another user stood between two fillers, a second "f* "
            // would appear, so the place of the run in the order is still checked.
            if (text.size() < 3 || text.compare(text.size() - 3, 3, "f* ") != 0)
                text += "f* ";
            continue;
        }
        text += user->name + "[";
        // The comma is left out after the last role by comparing pointers and not names, so two
        // roles of the same name would still be separated properly.
        for (const auto& role : user->roles)
            text += role->name + (role == user->roles.back() ? "" : ",");
        text += "] ";
    }
    return text;
}

// Common start for the tests below: a running server, three joined clients and role 10. The tests
// arrange their rows with direct SQL and then ask through a client, so what they compare is the
// server's answer over the wire. The ids handed out on joining are kept because the SQL and the
// expected texts are built from them.
class server_directory : public server_fixture
{
protected:
    // The administrator first (admin mode), then a plain user who holds the role "Keeper"
    // and one who holds nothing. Their base-58 hashes are made plain ("Zh" and the name) so
    // that no search text meets one by chance.
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        admin_id = join(admin, "Ada");
        bob_id = join(bob, "Bob");
        cy_id = join(cy, "Cy");
        // The update below reaches only rows that already exist, so the joins have to be in the
        // database first. A fatal failure inside a helper ends only that helper; the macro turns
        // it into a return from SetUp as well.
        ASSERT_NO_FATAL_FAILURE(joins_written({&admin, &bob, &cy}));
        // Has no WHERE, so every user gets a plain hash ("ZhAda" for Ada) and the current time,
        // which puts all three among the lately changed users.
        run_sql("UPDATE user SET hash_base58 = 'Zh' || name, modified = " + std::to_string(now_ms()));
        // Starts with no permission bits, so holding Keeper gives Bob no right until a test writes
        // bits into this row.
        run_sql("INSERT INTO role(id, created, name, permissions, visible) VALUES(10, 1, 'Keeper', 0, 1)");
        run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(10, " + std::to_string(bob_id) + ", 1)");
    }

    // Connects, shakes hands and joins under the given name, in that order, and returns the new
    // user's id, or 0 if the join was not answered with a user. It uses EXPECT and not ASSERT
    // because the fatal macros need a function that returns void.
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

    // Reads a reply through the base class of the responses, so one helper serves requests of
    // different kinds when only the status matters. 255 stands for no usable reply and equals none
    // of the statuses the tests expect.
    std::uint8_t status_of(test_client& client, const data& request)
    {
        const auto answer =
            std::dynamic_pointer_cast<data_response>(make_data(client.socket->write_read(request.serialize())));
        EXPECT_TRUE(answer);
        return answer ? code(answer->status) : 255;
    }

    // The role notifies a device holds, as "type role_id acting_user", waiting until there
    // are at least `expected` of them.
    std::vector<std::string> role_notifies(test_client& device, std::size_t expected)
    {
        std::vector<std::string> seen;
        test::eventually([&] {
            // The list is rebuilt from each ping and not added to, so a ping has to bring
            // everything the device holds and not just what is new. The caller's expected list
            // likewise runs from the first notify of the test on.
            seen.clear();
            const auto pinged = device.ping();
            if (pinged) {
                for (const auto& message : pinged->messages) {
                    const auto notify = std::dynamic_pointer_cast<server_role_notify>(message);
                    if (notify)
                        seen.push_back(std::to_string(notify->type) + " " + std::to_string(notify->role_id) +
                                       " " + std::to_string(static_cast<const data_notify&>(*notify).user_id));
                }
            }
            // Tests for at least the expected number, so a surplus notify does not hang the wait
            // but lands in the returned list, where the caller's comparison fails on it. If too
            // few arrive, the short list is returned and fails the same way.
            return seen.size() >= expected;
        });
        return seen;
    }

    // SetUp joins the first three only. The watcher stays unconnected until a test needs a device
    // that merely listens; it shakes hands but never joins, so no user belongs to it.
    test_client admin, bob, cy, watcher;
    std::uint64_t admin_id = 0, bob_id = 0, cy_id = 0;
};

// Each guard passes by a role holding its bit, by role 1 given the bit and by the admin flag;
// a refusal answers 3, writes an audit line and changes nothing.
TEST_F(server_directory, guards)
{
    // Holds the id of the spare role of the current run. The edit and remove requests below
    // capture it by reference, so it must be set before their factory is called.
    std::uint64_t next_role = 0;
    std::uint64_t stamp = 1000;
    // The request of one row; the role changes act on a role of their own.
    const struct
    {
        const char* name;
        // The permission bit that the command's guard asks for: 0x200 for the role commands and
        // 0x400 for the two access lists.
        std::uint64_t bit;
        // A factory and not a finished request, because it runs once per caller and must pick up
        // the current next_role and a new stamp each time.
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
             auto request = std::make_shared<server_add_role_request>();
             // Name and timestamp are new on every call, as a repeated one would be answered as a
             // repeat or a clash and not as a fresh add. The three commands before this one use up
             // stamps 1001 to 1015 for their spare roles, so the first add here follows "spare
             // 1016" and is called "made 1017".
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
             auto request = std::make_shared<server_remove_role_request>();
             request->role_id = next_role;
             return request;
         }},
    };
    const struct
    {
        const char* caller;
        bool by_admin;
        // Works as a yes or no only: any value but 0 means that Keeper gets the bit of the command
        // under test, whichever that is.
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
    // Read before the loop changes role 1, so that each run can put the original value back. The
    // "no right" row relies on this value holding neither 0x200 nor 0x400.
    const std::string default_permissions = one_value("SELECT permissions FROM role WHERE id = 1");
    // Runs every command with every caller, 6 times 5, and sets up the rights anew for each pair,
    // so no run depends on the one before it.
    for (const auto& command : commands) {
        for (const auto& caller : callers) {
            SCOPED_TRACE(std::string(command.name) + ", " + caller.caller);
            // "0x200 only" is a refusal only where the guard asks for 0x400.
            const bool allowed = caller.only_0x200 ? command.bit == 0x200 : caller.allowed;
            // For the blacklist command, "a role holds the bit" writes 0x400 and "0x200 only"
            // writes 0x200, which its guard refuses. For the add command both rows write 0x200, so
            // both pass.
            const std::uint64_t keeper = caller.only_0x200 ? 0x200 : (caller.keeper_bits ? command.bit : 0);
            // Both roles are written on every run, which also takes back what the run before
            // granted. In the admin row neither role then holds the bit, so only the admin flag
            // can let the request through.
            run_sql("UPDATE role SET permissions = " + std::to_string(keeper) + " WHERE id = 10");
            run_sql("UPDATE role SET permissions = " +
                    (caller.role1_given_bit ? std::to_string(std::stoull(default_permissions) | command.bit)
                                            : default_permissions) +
                    " WHERE id = 1");
            // Each run gets a role of its own, because an allowed removal really deletes it and
            // the next edit or removal needs a row that exists. It is inserted before the snapshot
            // below, so a refused removal that deleted it anyway would show up as a difference.
            const std::string spare = "spare " + std::to_string(++stamp);
            run_sql("INSERT INTO role(created, name) VALUES(1, '" + spare + "')");
            next_role = std::stoull(one_value("SELECT id FROM role WHERE name = '" + spare + "'"));

            const std::string line = "Invalid Access in " + std::string(command.name) + " (Bob)";
            // Counts the lines already there, since the log keeps growing and the same text can be
            // due twice: an access list command refuses Bob both with no right and with 0x200
            // only. Merely finding the line would let the second refusal pass on the strength of
            // the first.
            const auto lines_before = count_of(log_text("audit"), line);
            const auto before = role_rows();
            const auto status = status_of(caller.by_admin ? admin : bob, *command.request());
            if (allowed) {
                EXPECT_EQ(status, 0);
            } else {
                EXPECT_EQ(status, 3);
                EXPECT_EQ(role_rows(), before);
                // The audit line may reach the log after the answer has reached the client, so it
                // is waited for and not read just once.
                EXPECT_TRUE(test::eventually([&] { return count_of(log_text("audit"), line) > lines_before; }));
            }
        }
    }
}

// Creation, edit and removal: what each answers, what it stores, and which of them another
// device hears of (role id and acting user).
TEST_F(server_directory, role_changes)
{
    // Connected and pinged before the first change, so that it hears of all of them and its list
    // can be compared from the beginning.
    watcher.connect(port);
    ASSERT_EQ(watcher.handshake(), 0);
    ASSERT_TRUE(watcher.ping());
    // The pieces of an expected notify, in the "type role_id acting_user" form of role_notifies.
    // The type pieces end in a space and this one begins with one, so an id can be set straight
    // between them.
    const std::string acting = " " + std::to_string(admin_id);
    const std::string added = std::to_string(code(data_type::add_role)) + " ";
    const std::string edited = std::to_string(code(data_type::edit_role)) + " ";
    const std::string removed = std::to_string(code(data_type::remove_role)) + " ";

    // An add naming a role is answered at once, as sent.
    server_add_role_request named;
    // Bob holds no role right here, so the status none and the echoed 77 show that such an add is
    // answered before the guard. Nothing is stored, and the expected list below has no entry for
    // it either.
    named.role_id = 77;
    named.name = "Named";
    const auto named_answer = exchange<server_add_role_response>(bob, named);
    ASSERT_TRUE(named_answer);
    EXPECT_EQ(named_answer->status, data_status::none);
    EXPECT_EQ(named_answer->role_id, 77u);
    EXPECT_EQ(one_value("SELECT COUNT(*) FROM role WHERE name = 'Named'"), "0");

    // A fresh add: limits sent as 0 stay NULL.
    server_add_role_request add;
    add.timestamp = 5000;
    add.name = "Mods";
    add.color = 3;
    add.permissions = 0x200;
    add.set_flag(server_add_role_request::flag_visible, true);
    const auto first = exchange<server_add_role_response>(admin, add);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, data_status::none);
    const auto id = first->role_id;
    const std::string mods = std::to_string(id);
    // IFNULL keeps one NULL column from turning the whole joined text into NULL. With an
    // administrator id of 1 the row would read "nullnull11": two unset limits, visible, and the
    // sender as owner.
    EXPECT_EQ(one_value("SELECT IFNULL(attachment_size, 'null') || IFNULL(message_size, 'null') || visible || "
                        "owner_id FROM role WHERE id = " + mods),
              "nullnull1" + std::to_string(admin_id));
    // Grows by one entry for each change that should be heard, and is always compared as a whole,
    // in order.
    std::vector<std::string> expected = {added + mods + acting};
    EXPECT_EQ(role_notifies(watcher, expected.size()), expected);

    // A role of the row's own, made by the administrator at that timestamp (the watcher hears
    // of it before the row's request is sent).
    std::uint64_t stamp = 6000;
    // Leaves stamp at the timestamp it has just used. The two rows on repeated timestamps depend
    // on that and send the same value again; rows that need a fresh one increase it themselves.
    // The first role made here uses 6001.
    const auto make_role = [&](const std::string& name) -> std::uint64_t {
        server_add_role_request made;
        made.timestamp = ++stamp;
        made.name = name;
        const auto answer = exchange<server_add_role_response>(admin, made);
        EXPECT_TRUE(answer && answer->status == data_status::none);
        if (!answer)
            return 0;
        expected.push_back(added + std::to_string(answer->role_id) + acting);
        EXPECT_EQ(role_notifies(watcher, expected.size()), expected);
        return answer->role_id;
    };

    // A new role at a fresh timestamp, and an edit of the role, each as `fill` leaves it.
    const auto added_as = [&](const std::function<void(server_add_role_request&)>& fill) {
        auto add = std::make_shared<server_add_role_request>();
        add->timestamp = ++stamp;
        fill(*add);
        return add;
    };
    // Only the fields named in the mask are meant to change, so fill has to set just the field
    // that the mask selects.
    const auto edited_as = [](std::uint64_t role, std::uint32_t mask,
                              const std::function<void(server_edit_role_request&)>& fill) {
        auto edit = std::make_shared<server_edit_role_request>();
        edit->role_id = role;
        edit->mask = mask;
        fill(*edit);
        return edit;
    };

    // Each row makes the role it acts on (none when its name is empty); the request, the
    // check and the answered id are given that role's id.
    const struct
    {
        const char* name;
        // An empty name makes no role, and the request and the check are then given id 0, which
        // the rows concerned ignore.
        const char* role_name;
        std::function<std::shared_ptr<data>(std::uint64_t role)> request;
        // Written as numbers: 0 for done, 2 for a clash with a name or a timestamp already used, 7
        // for a value beyond its bound.
        std::uint8_t status;
        // Edits and removals answer the id they were sent, even when refused or when no such role
        // exists. A refused add has no role to answer, so its rows expect 0.
        bool answers_the_role; // else the id below
        std::uint64_t role_id;
        // Receives the id of the row's role as text. The query is run after the answer has come,
        // so it shows what is stored and not what was claimed.
        std::function<std::string(const std::string& role)> check_sql;
        std::string check_value;
        // Set only for edits and removals that changed a role. No add in this table stores
        // anything new, so the loop below has to choose between those two notify types alone.
        bool notifies;
    } cases[] = {
        {"a repeated timestamp answers the first id", "First",
         [&](std::uint64_t) {
             // The same timestamp and the same name as the role just made, as when a client sends
             // its request twice. The first id comes back, the count stays 1 and the watcher hears
             // nothing more.
             auto again = std::make_shared<server_add_role_request>();
             again->timestamp = stamp;
             again->name = "First";
             return again;
         },
         0, true, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE name = 'First'"; }, "1", false},
        {"another role under a repeated timestamp", "Earlier",
         [&](std::uint64_t) {
             // Shares only the timestamp with "Earlier". The differing name makes this a clash and
             // not a repeat, so it is refused with 2 and "Other" is not stored.
             auto other = std::make_shared<server_add_role_request>();
             other->timestamp = stamp;
             other->name = "Other";
             return other;
         },
         2, false, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE name = 'Other'"; }, "0", false},
        {"a name differing only in case", "Crew",
         [&](std::uint64_t) {
             auto clash = std::make_shared<server_add_role_request>();
             clash->timestamp = ++stamp;
             clash->name = "CREW";
             return clash;
         },
         2, false, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE name = 'Crew'"; }, "1",
         false},
        {"an edit stores a limit of 0 as 0", "Limited",
         [](std::uint64_t role) {
             // Both sizes are selected by the mask and left at 0, so the edit stores real zeros.
             // This differs from an add, where a 0 is stored as NULL, and "0/0" can only come out
             // if neither column is NULL.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = role;
             edit->mask = server_edit_role_request::mask_attachment_size | server_edit_role_request::mask_message_size;
             return edit;
         },
         0, true, 0,
         [](const std::string& role) {
             return "SELECT attachment_size || '/' || message_size FROM role WHERE id = " + role;
         },
         "0/0", true},
        {"a message size past what a text may store", "",
         [&](std::uint64_t) {
             auto large = std::make_shared<server_add_role_request>();
             large->timestamp = ++stamp;
             large->name = "Large";
             large->message_size = static_cast<std::uint32_t>(max_role_message_size + 1);
             return large;
         },
         7, false, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE name = 'Large'"; }, "0",
         false},
        {"an edit to a message size past the bound", "Bounded",
         [](std::uint64_t role) {
             // The role was made without a limit, so the column must still be NULL after the
             // refusal; a value cut down to the bound would fail the check too.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = role;
             edit->mask = server_edit_role_request::mask_message_size;
             edit->message_size = static_cast<std::uint32_t>(max_role_message_size + 1);
             return edit;
         },
         7, true, 0,
         [](const std::string& role) { return "SELECT IFNULL(message_size, 'null') FROM role WHERE id = " + role; },
         "null", false},
        {"an edit to the bound itself", "AtBound",
         [](std::uint64_t role) {
             // Together with the row above it fixes the bound as inclusive: the maximum itself is
             // stored, one more is refused.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = role;
             edit->mask = server_edit_role_request::mask_message_size;
             edit->message_size = static_cast<std::uint32_t>(max_role_message_size);
             return edit;
         },
         0, true, 0, [](const std::string& role) { return "SELECT message_size FROM role WHERE id = " + role; },
         std::to_string(max_role_message_size), true},
        {"a name one byte past it", "",
         [&](std::uint64_t) { return added_as([](auto& r) { r.name = std::string(max_role_name_bytes + 1, 'w'); }); },
         7, false, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE length(name) > 128"; }, "0",
         false},
        {"more attachments than a text carries", "",
         [&](std::uint64_t) {
             return added_as([](auto& r) {
                 r.name = "Many";
                 r.attachments = static_cast<std::uint32_t>(max_text_attachments + 1);
             });
         },
         7, false, 0, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE name = 'Many'"; }, "0", false},
        {"an edit to a name one byte past its bound", "Short",
         [&](std::uint64_t role) {
             return edited_as(role, server_edit_role_request::mask_name,
                              [](auto& r) { r.name = std::string(max_role_name_bytes + 1, 'w'); });
         },
         7, true, 0, [](const std::string& role) { return "SELECT name FROM role WHERE id = " + role; }, "Short",
         false},
        {"an edit to the most attachments a text carries", "Most",
         [&](std::uint64_t role) {
             return edited_as(role, server_edit_role_request::mask_attachments,
                              [](auto& r) { r.attachments = static_cast<std::uint32_t>(max_text_attachments); });
         },
         0, true, 0, [](const std::string& role) { return "SELECT attachments FROM role WHERE id = " + role; },
         std::to_string(max_text_attachments), true},
        {"an edit to more attachments than a text carries", "Few",
         [&](std::uint64_t role) {
             return edited_as(role, server_edit_role_request::mask_attachments,
                              [](auto& r) { r.attachments = static_cast<std::uint32_t>(max_text_attachments + 1); });
         },
         7, true, 0,
         [](const std::string& role) { return "SELECT IFNULL(attachments, 'null') FROM role WHERE id = " + role; },
         "null", false},
        {"an edit renaming onto another name, case aside", "Renamed",
         [](std::uint64_t role) {
             // Clashes with role 10, "Keeper" from SetUp, and so shows that an edit compares names
             // without regard to case just as an add does.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = role;
             edit->mask = server_edit_role_request::mask_name;
             edit->name = "keeper";
             return edit;
         },
         2, true, 0, [](const std::string& role) { return "SELECT name FROM role WHERE id = " + role; }, "Renamed",
         false},
        {"an edit of a missing id", "",
         [](std::uint64_t) {
             // An edit that finds no role still answers 0, with the id as sent. It must not create
             // the row, and nobody is notified, since nothing changed.
             auto edit = std::make_shared<server_edit_role_request>();
             edit->role_id = 999;
             edit->mask = server_edit_role_request::mask_color;
             return edit;
         },
         0, false, 999, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE id = 999"; }, "0", false},
        {"a removal of a missing id", "",
         [](std::uint64_t) {
             auto remove = std::make_shared<server_remove_role_request>();
             remove->role_id = 999;
             return remove;
         },
         0, false, 999, [](const std::string&) { return "SELECT COUNT(*) FROM role WHERE id = 999"; }, "0", false},
        {"a removal takes the role's memberships", "Gone",
         [&](std::uint64_t role) {
             // The factory also lays out the data: a membership and a channel link that point to
             // the role. It runs after the role is made and before the removal is sent, which is
             // the only moment at which the id is known and the role still exists.
             const std::string id_text = std::to_string(role);
             run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(" + id_text + ", " +
                     std::to_string(bob_id) + ", 1)");
             run_sql("INSERT INTO channel(id, owner_id, created, name) VALUES(50, " + std::to_string(bob_id) +
                     ", 1, 'hall')");
             run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES(50, " + id_text + ", 1)");
             auto remove = std::make_shared<server_remove_role_request>();
             remove->role_id = role;
             return remove;
         },
         0, true, 0,
         [](const std::string& role) {
             // Adds up three counts, none of which can be negative, so a total of 0 means that the
             // role, its memberships and its channel links are all gone.
             return "SELECT (SELECT COUNT(*) FROM role WHERE id = " + role +
                    ") + (SELECT COUNT(*) FROM user_role WHERE role_id = " + role +
                    ") + (SELECT COUNT(*) FROM channel_role WHERE role_id = " + role + ")";
         },
         "0", true},
    };
    // The steps of a row depend on their order: make the role, build the request from its id and
    // the current stamp, send it, and only then look at the answer, the stored value and the
    // notifies.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t role = *c.role_name != '\0' ? make_role(c.role_name) : 0;
        const auto request = c.request(role);
        // Cast to the base shared by the add, edit and remove responses, as the table mixes all
        // three kinds of request.
        const auto answer = std::dynamic_pointer_cast<server_role_response>(
            make_data(admin.socket->write_read(request->serialize())));
        ASSERT_TRUE(answer);
        EXPECT_EQ(code(answer->status), c.status);
        EXPECT_EQ(answer->role_id, c.answers_the_role ? role : c.role_id);
        EXPECT_EQ(one_value(c.check_sql(std::to_string(role))), c.check_value);
        if (c.notifies)
            expected.push_back((request->type == code(data_type::edit_role) ? edited : removed) +
                               std::to_string(role) + acting);
        // When no notify is due, the expected count has already been reached and this returns at
        // the first ping that shows it. A stray notify arriving a little later is still caught,
        // because the next comparison covers the whole list again.
        EXPECT_EQ(role_notifies(watcher, expected.size()), expected);
    }

    // A name at its bound is taken.
    const std::uint64_t widest = make_role(std::string(max_role_name_bytes, 'w'));
    EXPECT_NE(widest, 0u);

    // A last change that notifies: nothing stray came before it.
    server_edit_role_request last;
    last.role_id = 10;
    last.mask = server_edit_role_request::mask_color;
    ASSERT_EQ(status_of(admin, last), 0);
    expected.push_back(edited + "10" + acting);
    EXPECT_EQ(role_notifies(watcher, expected.size()), expected);
}

// get_role shows any role to anyone; get_roles shows the hidden ones only to a caller who may
// manage roles; bit 0 marks role 1, owner the caller's own; the order ignores case.
TEST_F(server_directory, role_reads)
{
    // The lower-case name makes the sort order visible: compared byte by byte, "beta" would follow
    // "User", but with case ignored it stands between "Admin" and "Default".
    run_sql("INSERT INTO role(id, owner_id, created, name, visible) VALUES(20, " + std::to_string(bob_id) +
            ", 1, 'beta', 1)");
    run_sql("INSERT INTO role(id, created, name, visible) VALUES(21, 1, 'secret', 0)");

    const struct
    {
        const char* name;
        std::uint64_t role_id;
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
        // Asking for an id that does not exist is no failure: the status is none and the role
        // pointer is null, so a client has to test the pointer and not the status.
        EXPECT_EQ(answer->status, data_status::none);
        ASSERT_EQ(static_cast<bool>(answer->role), read.found);
        if (!read.found)
            continue;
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
        // An asterisk marks a role that the caller owns. Bob therefore reads "beta*" where the
        // administrator, who does not own it, reads "beta".
        std::string names;
    } lists[] = {
        {"a plain caller: visible only", &bob, "Admin beta* Default Keeper User "},
        {"the admin: every role", &admin, "Admin beta Default Keeper secret User "},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.name);
        const auto answer = exchange<server_get_roles_response>(*list.caller, server_get_roles_request());
        ASSERT_TRUE(answer);
        std::string names;
        for (const auto& role : answer->roles) {
            names += role->name;
            names += (role->bits.load() & role_data::bit_owner) != 0 ? "* " : " ";
        }
        EXPECT_EQ(names, list.names);
    }
}

// Every role there may be, each with the widest name: the next one is refused with 7 and
// nothing stored, while the roles listing and a user holding every role are read whole; once
// one goes, another is taken.
TEST_F(server_directory, roles_at_their_bound)
{
    const auto roles = [] { return std::stoull(one_value("SELECT COUNT(*) FROM role")); };
    // Fills the table up to the bound. The recursion counts i from 1 to the number of free places,
    // and printf pads i with zeros to the full name width, so every name is as long as allowed and
    // still unique. The first row of the recursion is always produced, so at least one place must
    // be free.
    run_sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(max_roles - roles()) + ") INSERT INTO role(created, name, visible) SELECT 1, printf('%0" +
            std::to_string(max_role_name_bytes) + "d', i), 1 FROM n");
    ASSERT_EQ(roles(), max_roles);
    // Gives Bob every role he does not hold yet. The NOT IN leaves out Keeper, which SetUp gave
    // him, so that no membership is entered twice.
    run_sql("INSERT INTO user_role(role_id, user_id, created) SELECT id, " + std::to_string(bob_id) +
            ", 1 FROM role WHERE id NOT IN (SELECT role_id FROM user_role WHERE user_id = " + std::to_string(bob_id) +
            ")");

    server_add_role_request next;
    next.timestamp = 90'000;
    next.name = "Next";
    const auto refused = exchange<server_add_role_response>(admin, next);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, data_status::invalid_limit);
    EXPECT_EQ(refused->role_id, 0u);
    EXPECT_EQ(roles(), max_roles);

    const auto listing = exchange<server_get_roles_response>(admin, server_get_roles_request());
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->status, data_status::none);
    EXPECT_EQ(listing->roles.size(), max_roles);
    // Asked by the administrator, for whom no hidden role is dropped, so the number of roles on
    // the one user found must equal the bound exactly.
    server_search_users_request holder;
    holder.text = "Bob";
    holder.set_flag(server_search_users_request::flag_all_roles, true);
    const auto found = exchange<server_search_users_response>(admin, holder);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, data_status::none);
    ASSERT_EQ(found->users.size(), 1u);
    EXPECT_EQ(found->users[0]->roles.size(), max_roles);

    run_sql("DELETE FROM role WHERE id = (SELECT MAX(id) FROM role)");
    // The same request again with a new timestamp, so it counts as a fresh add. Its name is still
    // free because the refused attempt stored nothing.
    next.timestamp = 90'001;
    const auto taken = exchange<server_add_role_response>(admin, next);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, data_status::none);
    EXPECT_NE(taken->role_id, 0u);
}

// The listing mode follows the flag bits in their order of precedence; roles follow the
// caller's right; the search matches names and base-58 hashes of active users only.
TEST_F(server_directory, user_listing_and_search)
{
    // A modified time of 1 lies far in the past, so users stamped with it are missing from the
    // recent listing, while the inactive Dan, stamped with the current time, is in it.
    const auto old = std::uint64_t{1};
    // A lower rank comes first. Bob holds Hush with 2 and Keeper with 5, so his top role is Hush;
    // the expected texts also place role 3, "User", between the two.
    run_sql("UPDATE role SET rank = 5 WHERE id = 10");
    run_sql("INSERT INTO role(id, created, name, rank, visible) VALUES(11, 1, 'Hush', 2, 0)");
    const auto cara = add_user("Cara", true, old);
    add_user("Dan", false, now_ms());
    add_user("Eve", true, old);
    add_user("axb", true, old);
    const auto grant = [](std::uint64_t user, std::uint64_t role) {
        run_sql("INSERT INTO user_role(role_id, user_id, created) VALUES(" + std::to_string(role) + ", " +
                std::to_string(user) + ", 1)");
    };
    grant(bob_id, 11);
    grant(cara, 11);
    // Users without roles fill the rows before "zz", whose three role rows are then the
    // 15th, 16th and 17th of the all-roles listing.
    const auto rows_before = std::stoull(
        one_value("SELECT COUNT(*) FROM user AS u LEFT JOIN user_role AS ur ON ur.user_id = u.id WHERE u.active = 1"));
    // The filler count below is an unsigned subtraction that would wrap round for more than 14
    // rows, and at 14 there would be no filler for the "f*" in the expected texts. Here the rows
    // are one each for Ada, Cy, Cara, Eve and axb and two for Bob, which makes 7, so f1 to f7 are
    // added.
    ASSERT_LT(rows_before, 14u);
    for (std::uint64_t filler = 1; filler <= 14 - rows_before; ++filler)
        add_user("f" + std::to_string(filler), true, old);
    const auto zz = add_user("zz", true, old);
    // Granted in an order unlike that of the ranks, so the expected "Hush,User,Keeper" cannot come
    // from the order of insertion.
    for (const std::uint64_t role : {10, 11, 3})
        grant(zz, role);
    const auto active = std::stoull(one_value("SELECT COUNT(*) FROM user WHERE active = 1"));
    // Users without a role follow by the time of their last request: once the server strand
    // has written Cy's, Cy's is made older than the callers' (who ask on, so only grow newer).
    drain_server_strand();
    // One minute is enough to put Cy behind Ada among the users without a role, yet keeps him
    // ahead of those stamped 1 and still within the recent listing.
    run_sql("UPDATE user SET modified = modified - 60000 WHERE id = " + std::to_string(cy_id));

    using list = server_get_users_request;
    using search = server_search_users_request;
    // With several bits set, top role goes before all roles, and all roles before recent. A page
    // is 16 long, counted in users except in the all-roles listing, which counts joined role rows;
    // a user can therefore be split over two pages there.
    const struct
    {
        const char* name;
        test_client* caller;
        bool searching;
        std::uint32_t flags;
        std::uint64_t offset;
        std::string text;
        // For the administrator zz shows Hush and User from rows 15 and 16, and Keeper from row 17
        // on the next page. Bob may not see Hush on others: zz then shows User and Keeper, and the
        // dropped row still takes place 17, so his next page reads "zz[] ".
        std::string users;
        // Only the top-role listing at offset 0 fills this in, with the number of active users;
        // its second page and the other listings leave it at 0.
        std::uint64_t total;
    } cases[] = {
        {"plain", &bob, false, 0, 0, "", "Ada[] axb[] Bob[] Cara[] Cy[] Eve[] f* zz[] ", 0},
        {"top role, hidden roles of others dropped", &bob, false, list::flag_top_role, 0, "",
         "Bob[Hush] zz[User] Ada[] Cy[] axb[] Cara[] Eve[] f* ", active},
        {"top role, every role", &admin, false, list::flag_top_role, 0, "",
         "Bob[Hush] Cara[Hush] zz[Hush] Ada[] Cy[] axb[] Eve[] f* ", active},
        {"top role wins over all roles", &bob, false, list::flag_top_role | list::flag_all_roles, 0, "",
         "Bob[Hush] zz[User] Ada[] Cy[] axb[] Cara[] Eve[] f* ", active},
        {"top role, second page", &bob, false, list::flag_top_role, 16, "", "", 0},
        {"all roles: the straddling user ends the page", &admin, false, list::flag_all_roles, 0, "",
         "Ada[] axb[] Bob[Hush,Keeper] Cara[Hush] Cy[] Eve[] f* zz[Hush,User] ", 0},
        {"all roles: and starts the next", &admin, false, list::flag_all_roles, 16, "", "zz[Keeper] ", 0},
        {"all roles win over recent; dropped rows still count", &bob, false,
         list::flag_all_roles | list::flag_recent, 0, "",
         "Ada[] axb[] Bob[Hush,Keeper] Cara[] Cy[] Eve[] f* zz[User,Keeper] ", 0},
        {"all roles, next page of a plain caller", &bob, false, list::flag_all_roles, 16, "", "zz[] ", 0},
        {"recent: inactive users too, offset unread", &bob, false, list::flag_recent, 5, "",
         "Ada[] Bob[] Cy[] Dan[] ", 0},
        {"search: '_' matches any letter", &bob, true, 0, 0, "a_b", "axb[] ", 0},
        {"search: the base-58 hash, case aside", &bob, true, 0, 0, "zhcar", "Cara[] ", 0},
        {"search: never an inactive user", &bob, true, 0, 0, "Dan", "", 0},
        {"search: longer than the database takes as a pattern", &bob, true, 0, 0, std::string(50'000, 'x'), "", 0},
        {"search: top role by bit 1", &bob, true, search::flag_top_role, 0, "Bob", "Bob[Hush] ", 0},
        {"search: all roles by bit 2", &bob, true, search::flag_all_roles, 0, "Bob", "Bob[Hush,Keeper] ", 0},
        {"search: bit 1 wins over bit 2", &bob, true, search::flag_top_role | search::flag_all_roles, 0, "Bob",
         "Bob[Hush] ", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.searching) {
            server_search_users_request request;
            request.text = c.text;
            request.set_flag(c.flags, true);
            const auto answer = exchange<server_search_users_response>(*c.caller, request);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            EXPECT_EQ(render_users(answer->users), c.users);
        } else {
            server_get_users_request request;
            request.offset = c.offset;
            request.set_flag(c.flags, true);
            const auto answer = exchange<server_get_users_response>(*c.caller, request);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, data_status::none);
            auto users = answer->users;
            // The recent listing comes in the database's order.
            if (c.flags == list::flag_recent)
                std::sort(users.begin(), users.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
            // An extra, missing or misplaced user or role changes the rendered text, so this one
            // comparison covers members, order and roles together.
            EXPECT_EQ(render_users(users), c.users);
            EXPECT_EQ(answer->total, c.total);
        }
    }
}

// 300 users with full-size keys outgrow one frame. Every listing that nothing else bounds
// (those changed lately, a role's holders, the access lists, the chats of a user whom all of
// them wrote) answers the front of its order up to the last user that fits; a page is small
// whatever the keys.
TEST_F(server_directory, lists_larger_than_a_frame)
{
    const auto now = now_ms();
    std::vector<std::string> names;
    for (int user = 1; user <= 300; ++user) {
        // Adding 1000 gives all numbers four digits, so "k1001" to "k1300" sort by name as they do
        // by number. The pattern 'k1%' below matches all 300 of them and none of the users from
        // SetUp.
        names.push_back("k" + std::to_string(1000 + user));
        add_user(names.back(), true, now, /*full_keys=*/true);
    }
    const std::string users = "SELECT id, hash FROM user WHERE name LIKE 'k1%'";
    run_sql("INSERT INTO user_role(role_id, user_id, created) SELECT 10, id, 1 FROM (" + users + ")");
    for (const auto* list : {"user_blacklist", "user_whitelist"})
        run_sql("INSERT INTO " + std::string(list) + "(created, hash) SELECT 1, hash FROM (" + users +
                ") UNION ALL SELECT 1, 'nobody'");
    // Each text takes the user's id as its creation time. The users were inserted in name order
    // with rising ids, so the newest chat is the one with k1300, and the expected order is the
    // list of names reversed.
    run_sql("INSERT INTO user_text(owner_id, user_id, created) SELECT " + std::to_string(bob_id) + ", id, id FROM (" +
            users + ")");
    // By name; in the blacklist a hash of nobody comes last, in the whitelist first.
    std::vector<std::string> role_order{"Bob"};
    role_order.insert(role_order.end(), names.begin(), names.end());
    // A listed hash that belongs to no user is answered as a record with an empty name, hence the
    // leading empty entry.
    std::vector<std::string> whitelist_order{""};
    whitelist_order.insert(whitelist_order.end(), names.begin(), names.end());
    const std::vector<std::string> newest_first(names.rbegin(), names.rend());

    // Takes any of the list responses. A missing answer is recorded as a failure and becomes an
    // empty list, so the size check that follows fails too and no null pointer is read.
    const auto listed = [](const auto& answer) {
        EXPECT_TRUE(answer);
        if (answer)
            EXPECT_EQ(answer->status, data_status::none);
        return answer ? answer->users : std::vector<std::shared_ptr<user_data>>{};
    };
    server_get_users_request recent;
    recent.set_flag(server_get_users_request::flag_recent, true);
    server_get_role_users_request holders;
    holders.role_id = 10;
    const struct
    {
        const char* name;
        std::function<std::vector<std::shared_ptr<user_data>>()> ask;
        // The listing's order: what the answer must begin with; empty for any order.
        std::vector<std::string> order;
    } cut[] = {
        {"recent users", [&] { return listed(exchange<server_get_users_response>(bob, recent)); }, {}},
        {"a role's holders", [&] { return listed(exchange<server_get_role_users_response>(admin, holders)); },
         role_order},
        {"the blacklist",
         [&] { return listed(exchange<server_get_blacklist_response>(admin, server_get_blacklist_request())); },
         names},
        {"the whitelist",
         [&] { return listed(exchange<server_get_whitelist_response>(admin, server_get_whitelist_request())); },
         whitelist_order},
        {"the chats", [&] { return listed(exchange<server_get_chats_response>(bob, server_get_chats_request())); },
         newest_first},
    };
    for (const auto& c : cut) {
        SCOPED_TRACE(c.name);
        const auto answer = c.ask();
        // The lower limit shows that the frame is well used and the upper one that the list really
        // was cut. The keys of 256 users alone take 256 times 4160, or 1,064,960 bytes.
        EXPECT_GT(answer.size(), 200u);
        EXPECT_LT(answer.size(), 256u);
        // Compares the answer with the front of the order only, as the cut takes users off the
        // end. Each order given has at least 300 entries, so an answer below the upper limit stays
        // within it.
        for (std::size_t at = 0; at < answer.size() && !c.order.empty(); ++at)
            ASSERT_EQ(answer[at]->name, c.order[at]) << at;
    }

    const auto page = exchange<server_get_users_response>(bob, server_get_users_request());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, data_status::none);
    EXPECT_EQ(page->users.size(), 16u);
}

// Every form of the search reads at most 128 matches and answers those that fit, whole users
// in the form's order; a text too long to be a pattern finds nobody in every form, without a
// failure. 260 users alike with full-size keys; then each holds twelve roles with long names,
// so that 128 of them with all their roles outgrow one frame.
TEST_F(server_directory, searches_over_many_matches)
{
    const auto now = now_ms();
    for (int user = 1; user <= 260; ++user)
        add_user("k" + std::to_string(1000 + user), true, now, /*full_keys=*/true);

    using search = server_search_users_request;
    // Asks as Bob and returns the reply unchecked, so it may be null; each use below asserts it
    // first.
    const auto ask = [this](std::uint32_t flags, const std::string& text) {
        search request;
        request.text = text;
        request.set_flag(flags, true);
        return exchange<server_search_users_response>(bob, request);
    };
    // Longer than the 50,000 bytes that SQLite accepts by default in a LIKE pattern.
    const std::string too_long(60'000, 'k');
    const struct
    {
        const char* name;
        std::uint32_t flags;
        std::string text;
        std::size_t users;
    } cases[] = {
        {"plain", 0, "k1", 128},
        {"top role", search::flag_top_role, "k1", 128},
        {"all roles", search::flag_all_roles, "k1", 128},
        {"plain, a text too long for a pattern", 0, too_long, 0},
        {"top role, a text too long for a pattern", search::flag_top_role, too_long, 0},
        {"all roles, a text too long for a pattern", search::flag_all_roles, too_long, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = ask(c.flags, c.text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        ASSERT_EQ(answer->users.size(), c.users);
        // Nobody has a role yet: every form comes by name.
        for (std::size_t at = 0; at < answer->users.size(); ++at)
            ASSERT_EQ(answer->users[at]->name, "k" + std::to_string(1001 + at));
    }
    // SQLite's own message for an oversized pattern contains this word, so its absence shows that
    // the long texts did not end in a database error hidden behind an empty answer.
    EXPECT_EQ(log_text("error").find("pattern"), std::string::npos);

    // hex(zeroblob(300)) gives 600 zeros, so a role name has 603 characters and twelve of them add
    // 7236 to each user. With the keys that is more than 11 KB a user, or over 1.4 MB for 128
    // users.
    for (int role = 0; role < 12; ++role) {
        const auto id = std::to_string(20 + role);
        run_sql("INSERT INTO role(id, created, name, permissions, rank, visible) VALUES(" + id + ", 1, 'r" + id +
                "' || hex(zeroblob(300)), 0, " + id + ", 1)");
        run_sql("INSERT INTO user_role(role_id, user_id, created) SELECT " + id +
                ", id, 1 FROM user WHERE name LIKE 'k1%'");
    }
    const auto cut = ask(search::flag_all_roles, "k1");
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->status, data_status::none);
    EXPECT_GT(cut->users.size(), 50u);
    EXPECT_LT(cut->users.size(), 128u);
    for (std::size_t at = 0; at < cut->users.size(); ++at) {
        ASSERT_EQ(cut->users[at]->name, "k" + std::to_string(1001 + at));
        // Every user that is answered carries all twelve roles; the cut falls between users and
        // never within the roles of the last one.
        EXPECT_EQ(cut->users[at]->roles.size(), 12u);
    }
    // The top role of each: still 128, which fit.
    const auto top = ask(search::flag_top_role, "k1");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->status, data_status::none);
    EXPECT_EQ(top->users.size(), 128u);
}

// Who sees which channel, each once, with the rooms of the seen ones only and the caller's
// counts; the colour only for the administrator, the owner mark only on the caller's rooms.
TEST_F(server_directory, channel_overview)
{
    const auto ada = std::to_string(admin_id);
    const auto bob_text = std::to_string(bob_id);
    // Each channel stands for one way of being seen: Plaza is public, Linked is reached through
    // role 10, Members through a membership, Owned belongs to Bob, and Hidden has nothing that
    // would show it to him.
    for (const auto& [id, name, secret, color, owner] :
         {std::tuple{1, "Plaza", 0, 5, ada}, std::tuple{2, "Linked", 1, 6, ada}, std::tuple{3, "Members", 1, 0, ada},
          std::tuple{4, "Owned", 1, 0, bob_text}, std::tuple{5, "Hidden", 1, 0, ada}})
        run_sql("INSERT INTO channel(id, owner_id, created, name, secret, color) VALUES(" + std::to_string(id) + ", " +
                owner + ", 1, '" + name + "', " + std::to_string(secret) + ", " + std::to_string(color) + ")");
    // The public channel is also linked and joined: still listed once.
    run_sql("INSERT INTO channel_role(channel_id, role_id, created) VALUES(1, 10, 1), (2, 10, 1)");
    run_sql("INSERT INTO channel_user(channel_id, user_id, created) VALUES(1, " + bob_text + ", 1), (3, " + bob_text +
            ", 1)");
    for (const auto& [id, channel, name, owner] :
         {std::tuple{100, 1, "lobby", bob_text}, std::tuple{101, 1, "news", ada}, std::tuple{102, 5, "vault", ada},
          std::tuple{103, 2, "side", ada}})
        run_sql("INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES(" + std::to_string(id) + ", " +
                std::to_string(channel) + ", " + owner + ", 1, '" + name + "', 1)");
    // Texts 1 to 3 go to the lobby, 4 and 5 to news and 6 to the vault. Ada wrote them all, yet
    // they count as unread for her too, as the administrator's row expects.
    for (const auto& [id, room] : {std::pair{1, 100}, std::pair{2, 100}, std::pair{3, 100}, std::pair{4, 101},
                                   std::pair{5, 101}, std::pair{6, 102}})
        run_sql("INSERT INTO room_text(id, owner_id, room_id, created) VALUES(" + std::to_string(id) + ", " + ada +
                ", " + std::to_string(room) + ", 1)");
    for (const auto& [text, room] : {std::pair{1, 100}, std::pair{3, 100}, std::pair{4, 101}, std::pair{6, 102}})
        run_sql("INSERT INTO room_text_mention(room_id, text_id, user_id, position) VALUES(" + std::to_string(room) +
                ", " + std::to_string(text) + ", " + bob_text + ", 0)");
    // Bob has read the lobby up to text 1, so 2 and 3 are unread there and only the mention in 3
    // still counts, giving "2/1". News has no read mark, so both its texts are unread and the
    // mention in 4 counts.
    run_sql("INSERT INTO user_room_state(owner_id, room_id, last_read_id) VALUES(" + bob_text + ", 100, 1)");

    const struct
    {
        const char* name;
        test_client* caller;
        std::uint64_t keeper_permissions;
        // Written as channel/colour{room unread/mentions,...}, with an asterisk after the rooms
        // the caller owns. Cy reads "Plaza/0" although colour 5 is stored, because the colour is
        // not given to him.
        std::string channels;
    } cases[] = {
        {"none of the rules: the public channel", &cy, 0, "Plaza/0{lobby 3/0,news 2/0} "},
        {"public, role link and membership; an owned one without 0x80 not", &bob, 0,
         "Plaza/0{lobby* 2/1,news 2/1} Linked/0{side 0/0} Members/0{} "},
        {"the owner holding 0x80 through a role", &bob, 0x80,
         "Plaza/0{lobby* 2/1,news 2/1} Linked/0{side 0/0} Members/0{} Owned/0{} "},
        {"the admin flag: every channel, with colours", &admin, 0,
         "Plaza/5{lobby 3/0,news* 2/0} Linked/6{side* 0/0} Members/0{} Owned/0{} Hidden/0{vault* 1/0} "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run_sql("UPDATE role SET permissions = " + std::to_string(c.keeper_permissions) + " WHERE id = 10");
        const auto answer = exchange<server_get_channels_response>(*c.caller, server_get_channels_request());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
        // A copy sorted by id, as are the rooms below, so the test lays down what is listed but
        // not the order in which it comes.
        auto channels = answer->channels;
        std::sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
        std::string text;
        for (const auto& channel : channels) {
            // Holds even for Bob and his own channel "Owned": ownership is marked on rooms and
            // never on a channel.
            EXPECT_EQ(channel->bits.load() & channel_data::bit_owner, 0u);
            text += channel->name + "/" + std::to_string(channel->color) + "{";
            auto rooms = channel->rooms;
            std::sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
            for (const auto& room : rooms) {
                text += (room == rooms.front() ? "" : ",") + room->name +
                        ((room->bits.load() & room_data::bit_owner) != 0 ? "* " : " ") + std::to_string(room->unread) +
                        "/" + std::to_string(room->unread_mentions);
            }
            text += "} ";
        }
        EXPECT_EQ(text, c.channels);
    }
}

// Chats: partners newest first with the times of the texts and the count above the read
// mark, an inactive partner too. Notes: the caller's own by ascending id, files his.
TEST_F(server_directory, chats_and_notes)
{
    const auto cara = add_user("Cara", true, 1);
    const auto dan = add_user("Dan", false, 1);
    const auto bob_text = std::to_string(bob_id);
    // Bob's texts to Cara are 1 and 4, so her entry spans 100 to 300. Those to Ada are 3 and 5,
    // from 50 to 400; text 6 is Ada's own row, and its time of 500 must not appear in Bob's
    // overview.
    for (const auto& [id, owner, partner, created] :
         {std::tuple{1, bob_id, cara, 100}, std::tuple{2, bob_id, dan, 200}, std::tuple{3, bob_id, admin_id, 50},
          std::tuple{4, bob_id, cara, 300}, std::tuple{5, bob_id, admin_id, 400}, std::tuple{6, admin_id, bob_id, 500}})
        run_sql("INSERT INTO user_text(id, owner_id, user_id, created) VALUES(" + std::to_string(id) + ", " +
                std::to_string(owner) + ", " + std::to_string(partner) + ", " + std::to_string(created) + ")");
    // Only ids above 3 count as unread for Ada, which leaves text 5. Cara and Dan have no read
    // mark, so all their texts count: two and one.
    run_sql("INSERT INTO user_user_state(owner_id, user_id, last_read_id) VALUES(" + bob_text + ", " +
            std::to_string(admin_id) + ", 3)");
    // The ranks run against the ids, 9 for note 7 and 1 for note 8, so an order by rank would
    // show. Note 9 is Ada's and must be missing from Bob's list.
    for (const auto& [id, owner, rank] :
         {std::tuple{7, bob_id, 9}, std::tuple{8, bob_id, 1}, std::tuple{9, admin_id, 0}})
        run_sql("INSERT INTO note(id, owner_id, created, rank) VALUES(" + std::to_string(id) + ", " +
                std::to_string(owner) + ", 1, " + std::to_string(rank) + ")");
    // Three files on one note must still give that note once, with all three inside, while note 8
    // shows up with none.
    for (const auto* name : {"a", "b", "c"})
        run_sql("INSERT INTO note_file(note_id, owner_id, created, name, hash, size) VALUES(7, " + bob_text +
                ", 1, '" + name + "', randomblob(32), 1)");

    const struct
    {
        const char* name;
        std::function<std::string()> shown;
        std::string expected;
    } cases[] = {
        {"chats",
         [&] {
             const auto answer = exchange<server_get_chats_response>(bob, server_get_chats_request());
             std::string text;
             // If the reply is missing, an empty list of the same type takes its place, so the
             // text stays empty and the comparison fails without a null pointer being read. The
             // two times printed come from the texts of the chat and not from the user's row,
             // where Cara has 1 for both.
             for (const auto& user : answer ? answer->users : decltype(answer->users){})
                 text += user->name + " " + std::to_string(user->created) + "-" + std::to_string(user->modified) +
                         " unread " + std::to_string(user->unread) +
                         ((user->bits.load() & user_data::bit_active) != 0 ? ", " : " inactive, ");
             return text;
         },
         "Ada 50-400 unread 1, Cara 100-300 unread 2, Dan 200-200 unread 1 inactive, "},
        {"notes",
         [&] {
             const auto answer = exchange<server_get_notes_response>(bob, server_get_notes_request());
             std::string text;
             for (const auto& note : answer ? answer->notes : decltype(answer->notes){}) {
                 text += std::to_string(note->id) + "[";
                 for (const auto& file : note->files)
                     text += (file->bits.load() & file_data::bit_owner) != 0 ? "mine " : "other ";
                 text += "] ";
             }
             return text;
         },
         "7[mine mine mine ] 8[] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.shown(), c.expected);
    }
}

} // namespace
} // namespace tav::test
