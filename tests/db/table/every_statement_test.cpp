// Every statement of the table units prepares and runs against the schema that start-up
// creates: a copying error in any SQL text fails here with the operation's name.
#include "db/table/file_reference_table.h"
#include "db/table/role_table.h"
#include "db/table/room_table.h"
#include "db/table/server_table.h"
#include "db/table/user_blacklist_table.h"
#include "db/table/user_permission_table.h"
#include "db/table/user_role_table.h"
#include "db/table/user_table.h"
#include "db/table/user_whitelist_table.h"
#include "db/table/user_with_roles_table.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/user/user_edit_request.h"

#include "table_fixture.h"

#include <functional>

namespace tav {
namespace {

using every_statement_test = test::table_fixture;

// Runs in three passes over the fixture's one connection: a table of named operations, then the
// role limits, then the reads of users with their roles. Return values are discarded, so the test
// fails only when a call throws; a statement that runs but selects the wrong rows or no rows still
// passes. What one call writes is there for the calls after it, so the order of entries decides
// the state that later statements run against.
TEST_F(every_statement_test, prepares_and_runs)
{
    // The command requests the named writes take, each with every optional column present.
    server_add_role_request role;
    // The same request object goes to role_insert and then to role_find_by_nonce, so the lookup is
    // given exactly the values the insert was given.
    role.timestamp = 9;
    role.name = "New";
    role.attachment_size = 1;
    role.private_attachment_size = 1;
    role.public_attachment_size = 1;
    role.attachments = 1;
    role.file_size = 1;
    role.message_size = 1;
    server_edit_role_request role_edit;
    role_edit.role_id = 3;
    // 0x7ff sets bits 0 to 10. Only the id, the mask and the name are assigned here, so
    // role_update receives the other members as the request constructs them.
    role_edit.mask = 0x7ff;
    role_edit.name = "Renamed";
    user_edit_request user_edit;
    user_edit.user_id = 1;
    // 0xff sets bits 0 to 7, the same mask that user_clear carries below.
    user_edit.mask = 0xff;
    user_edit.name = "alice";
    user_edit.image = "i";
    user_edit.image_hash = "h";
    // Differs from user_edit only in leaving image and image_hash unassigned. With the mask and
    // name equal, the two user_update entries show whether the update also runs when the masked
    // image values are absent.
    user_edit_request user_clear;
    user_clear.user_id = 1;
    user_clear.mask = 0xff;
    user_clear.name = "alice";
    struct operation
    {
        // Used only as the trace label, so it should tell overloads of one function apart, as
        // "user_get" and "user_get viewer" do.
        const char* name;
        // std::function gives the captureless lambdas and those capturing by reference one type,
        // so they can share an array. The auto* parameter of each lambda is deduced as
        // sql_connection*.
        std::function<void(sql_connection*)> run;
    };
    // Entries run from top to bottom. An add stands before the remove of the same value, for
    // example user_role_upsert(3, 3) before user_role_remove(3, 3), and role_insert before
    // role_find_by_nonce. The lambdas with [&] refer to the requests above, which must therefore
    // stay alive until the loop has finished.
    const operation operations[] = {
        {"hash_is_referenced", [](auto* c) { hash_is_referenced(c, "h"); }},
        {"image_hash_is_referenced", [](auto* c) { image_hash_is_referenced(c, "h"); }},
        {"role_has_permission", [](auto* c) { role_has_permission(c, 1, 1); }},
        {"role_get_default_permissions", [](auto* c) { role_get_default_permissions(c); }},
        {"role_get_user_permissions", [](auto* c) { role_get_user_permissions(c, 1); }},
        {"role_get_channel_ids", [](auto* c) { role_get_channel_ids(c, 3); }},
        {"role_get_secret_channel_ids", [](auto* c) { role_get_secret_channel_ids(c, 3); }},
        {"role_add_owner_viewers_within", [](auto* c) {
             // One viewers object serves both calls, so the second runs with whatever the first
             // left in it. The calls differ only in their second argument, 4 and then 1.
             channel_viewers viewers;
             role_add_owner_viewers_within(c, 4, 10, viewers);
             role_add_owner_viewers_within(c, 1, 10, viewers);
         }},
        {"role_add_owner_viewers_among", [](auto* c) {
             channel_viewers viewers;
             // The braced list supplies the two ids 1 and 2, so the statement is run for more than
             // one id.
             role_add_owner_viewers_among(c, 4, {1, 2}, viewers);
             role_add_owner_viewers_among(c, 1, {1, 2}, viewers);
         }},
        {"role_get_default", [](auto* c) { role_get_default(c); }},
        {"role_get", [](auto* c) { role_get(c, 2, 1); }},
        {"role_get_all visible", [](auto* c) { role_get_all(c, 1, false); }},
        {"role_get_all every", [](auto* c) { role_get_all(c, 1, true); }},
        {"role_get_channels", [](auto* c) { role_get_channels(c, 3); }},
        {"role_get_channels muted", [](auto* c) { role_get_channels(c, 3, 1); }},
        {"role_get_users", [](auto* c) { role_get_users(c, 3); }},
        {"role_get_users muted", [](auto* c) { role_get_users(c, 3, 1); }},
        {"server_get", [](auto* c) { server_get(c); }},
        {"server_get user", [](auto* c) { server_get(c, 1); }},
        {"user_role_upsert", [](auto* c) { user_role_upsert(c, 3, 3); }},
        {"user_role_remove", [](auto* c) { user_role_remove(c, 3, 3); }},
        {"user_blacklist_add", [](auto* c) { user_blacklist_add(c, "h"); }},
        {"user_blacklist_remove", [](auto* c) { user_blacklist_remove(c, "h"); }},
        {"user_whitelist_add", [](auto* c) { user_whitelist_add(c, "h"); }},
        {"user_whitelist_remove", [](auto* c) { user_whitelist_remove(c, "h"); }},
        {"user_has_permission", [](auto* c) { user_has_permission(c, 1, 1); }},
        {"user_get_permissions", [](auto* c) { user_get_permissions(c, 1); }},
        {"user_get_channel_ids", [](auto* c) { user_get_channel_ids(c, 1); }},
        {"user_get_channels", [](auto* c) { user_get_channels(c, 1); }},
        {"user_get_roles", [](auto* c) { user_get_roles(c, 1, 1); }},
        {"user_get", [](auto* c) { user_get(c, 1); }},
        {"user_get viewer", [](auto* c) { user_get(c, 1, 2); }},
        {"user_get_by_hash", [](auto* c) { user_get_by_hash(c, "h"); }},
        {"user_get_by_hash viewer", [](auto* c) { user_get_by_hash(c, "h", 2); }},
        {"user_get_page", [](auto* c) { user_get_page(c, 0); }},
        {"user_get_page viewer", [](auto* c) { user_get_page(c, 0, 2); }},
        {"user_get_all", [](auto* c) { user_get_all(c); }},
        {"user_get_all viewer", [](auto* c) { user_get_all(c, 2); }},
        {"user_get_recent", [](auto* c) { user_get_recent(c); }},
        {"user_get_recent viewer", [](auto* c) { user_get_recent(c, 2); }},
        {"user_search", [](auto* c) { user_search(c, "a"); }},
        {"user_search viewer", [](auto* c) { user_search(c, "a", 2); }},
        {"user_get_blacklist", [](auto* c) { user_get_blacklist(c); }},
        {"user_get_blacklist viewer", [](auto* c) { user_get_blacklist(c, 2); }},
        {"user_get_whitelist", [](auto* c) { user_get_whitelist(c); }},
        {"user_get_whitelist viewer", [](auto* c) { user_get_whitelist(c, 2); }},
        {"user_get_chats", [](auto* c) { user_get_chats(c, 1); }},
        {"user_activate", [](auto* c) { user_activate(c, 3); }},
        {"user_activate at", [](auto* c) { user_activate(c, 3, 1); }},
        {"user_get_by_keys",
         [](auto* c) {
             // Runs before user_insert is given the same three keys; finding no row would pass,
             // since only an exception counts.
             user_get_by_keys(c, {"d", "e", "k"});
         }},
        {"user_insert",
         [](auto* c) {
             user_insert(c, {"d", "e", "k"}, "h", true, 1);
         }},
        {"user_blacklist_get_hashes", [](auto* c) { user_blacklist_get_hashes(c); }},
        {"user_whitelist_get_hashes", [](auto* c) { user_whitelist_get_hashes(c); }},
        {"role_insert", [&](auto* c) { role_insert(c, role, 1, 1); }},
        {"role_find_by_nonce", [&](auto* c) { role_find_by_nonce(c, role, 1); }},
        {"role_update", [&](auto* c) { role_update(c, role_edit, 2); }},
        {"role_remove", [](auto* c) { role_remove(c, 99); }},
        {"user_count_active", [](auto* c) { user_count_active(c); }},
        {"user_get_id", [](auto* c) { user_get_id(c, "\xa1"); }},
        {"user_get_hash", [](auto* c) { user_get_hash(c, 1); }},
        {"user_get_image_hash", [](auto* c) { user_get_image_hash(c, 1); }},
        {"user_get_author", [](auto* c) { user_get_author(c, 1); }},
        {"user_update", [&](auto* c) { user_update(c, user_edit, true, 2); }},
        {"user_update clearing", [&](auto* c) { user_update(c, user_clear, true, 2); }},
        {"user_deactivate", [](auto* c) { user_deactivate(c, 3); }},
    };
    for (const auto& op : operations) {
        // The trace lasts until the end of the iteration, so a failure reported below carries the
        // name of the operation that caused it.
        SCOPED_TRACE(op.name);
        // EXPECT rather than ASSERT: a throwing operation is recorded and the loop goes on, so one
        // run lists every broken statement in the table.
        EXPECT_NO_THROW(op.run(db));
    }

    // Each role limit, for a user holding roles and for one holding none (the default role's
    // statement).
    for (const auto limit : {role_limit::attachment_size, role_limit::message_size, role_limit::attachments,
                             role_limit::file_size, role_limit::private_attachment_size,
                             role_limit::public_attachment_size}) {
        // The limit is traced as its number, which identifies the enumerator in a failure message.
        SCOPED_TRACE(static_cast<int>(limit));
        EXPECT_NO_THROW(role_get_user_limit(db, 1, limit));
        // User 99 takes the path for a user without roles; with six limits and two users this loop
        // makes twelve calls.
        EXPECT_NO_THROW(role_get_user_limit(db, 99, limit));
    }

    // Users with roles: every family, lookup, viewer form and role visibility.
    for (const bool all_roles : {false, true}) {
        // Five lookups (id, hash, page, all, search) in two families, each with and without a
        // viewer, make 20 calls per round and 40 over both values of all_roles.
        SCOPED_TRACE(all_roles ? "all roles" : "visible roles");
        EXPECT_NO_THROW(user_get_with_top_role(db, 1, all_roles));
        // The viewer form takes the viewer's id, 2, just before the flag; the number of arguments
        // selects the overload.
        EXPECT_NO_THROW(user_get_with_top_role(db, 1, 2, all_roles));
        EXPECT_NO_THROW(user_get_with_roles(db, 1, all_roles));
        EXPECT_NO_THROW(user_get_with_roles(db, 1, 2, all_roles));
        // "h" is also the value given to user_insert in the table above, on this same connection.
        EXPECT_NO_THROW(user_get_by_hash_with_top_role(db, "h", all_roles));
        EXPECT_NO_THROW(user_get_by_hash_with_top_role(db, "h", 2, all_roles));
        EXPECT_NO_THROW(user_get_by_hash_with_roles(db, "h", all_roles));
        EXPECT_NO_THROW(user_get_by_hash_with_roles(db, "h", 2, all_roles));
        EXPECT_NO_THROW(user_get_page_with_top_role(db, 0, all_roles));
        EXPECT_NO_THROW(user_get_page_with_top_role(db, 0, 2, all_roles));
        EXPECT_NO_THROW(user_get_page_with_roles(db, 0, all_roles));
        EXPECT_NO_THROW(user_get_page_with_roles(db, 0, 2, all_roles));
        // This lookup has no key, so the flag directly follows the connection, and in the viewer
        // form the 2 is the viewer and not a user to find.
        EXPECT_NO_THROW(user_get_all_with_top_role(db, all_roles));
        EXPECT_NO_THROW(user_get_all_with_top_role(db, 2, all_roles));
        EXPECT_NO_THROW(user_get_all_with_roles(db, all_roles));
        EXPECT_NO_THROW(user_get_all_with_roles(db, 2, all_roles));
        EXPECT_NO_THROW(user_search_with_top_role(db, "a", all_roles));
        EXPECT_NO_THROW(user_search_with_top_role(db, "a", 2, all_roles));
        EXPECT_NO_THROW(user_search_with_roles(db, "a", all_roles));
        EXPECT_NO_THROW(user_search_with_roles(db, "a", 2, all_roles));
    }
}

} // namespace
} // namespace tav
