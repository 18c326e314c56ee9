// Every statement of the channel, room, note, push-token, state, quantum and text units
// prepares and runs against the schema that start-up creates, in the SQLite wording: a
// copying error in any SQL text fails here with the operation's name. The arguments reach
// each operation's main statement on the content fixture.
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "db/table/fcm_token_table.h"
#include "db/table/note_table.h"
#include "db/table/quantum_table.h"
#include "db/table/quantum_text_file_table.h"
#include "db/table/quantum_text_table.h"
#include "db/table/room_file_table.h"
#include "db/table/room_table.h"
#include "db/table/room_text_file_table.h"
#include "db/table/room_text_table.h"
#include "db/table/server_text_table.h"
#include "db/table/user_state_table.h"
#include "db/table/user_text_file_table.h"
#include "db/table/user_text_table.h"
#include "message/channel/channel_add_request.h"
#include "message/mention_data.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_request.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_edit_request.h"

#include "content_fixture.h"

#include <functional>

namespace tav {
namespace {

using content_statements_test = test::content_fixture;

// One seeded database serves a whole table of operations. The requests and the change record are
// filled first, the lambdas in the table capture them by reference or carry literal arguments, a
// few more rows are inserted, and then the loop hands the fixture's connection to one lambda after
// another. Results are dropped, so a row passes when nothing is thrown, even if its statement
// matched no data. A new table function needs a row here whose arguments get past any early return
// and reach its SQL.
TEST_F(content_statements_test, prepare_and_run)
{
    // The mention writes, the nonce lookups and the text inserts of the table share this list. It
    // has to hold an entry, because an operation that writes one row per mention has nothing to
    // execute for an empty list. The lambdas refer to it by reference, so it must live until the
    // loop has ended.
    const std::vector<std::shared_ptr<mention_data>> mentions = {std::make_shared<mention_data>(1, 2)};
    // The command requests the named writes take, each with every optional column present.
    channel_add_request channel;
    // Stamps here are small fixed numbers instead of the clock, so a run binds the same values
    // each time. This request goes to channel_find_by_nonce alone; its nonce is left at the
    // default, as a match is not required.
    channel.timestamp = 9;
    channel.name = "c";
    channel.description = "d";
    note_add_request note;
    note.timestamp = 9;
    note.name = "n";
    note.text = "t";
    note_add_file_request note_file;
    note_file.timestamp = 9;
    // Note 1 is not part of content_sql; it is inserted just before the loop. The id can be set
    // this early because the request is not read until its row runs.
    note_file.note_id = 1;
    note_file.name = "n";
    room_add_request room;
    // Channel 1 is the fixture's public channel. The same request goes first to room_insert and
    // then to room_find_by_nonce, so the lookup runs after the room it describes has been written.
    room.channel_id = 1;
    room.timestamp = 9;
    room.name = "New";
    room.category = "c";
    room.description = "d";
    room.glyph = "g";
    room.image_hash = "h";
    room.rank = 1;
    room.social_id = 7;
    room_edit_request room_edit;
    room_edit.room_id = 1;
    // 0x1fff has bits 0 to 12 set. Both room edits use this mask, so the two room_update rows
    // differ in the values and flags they pass, not in the mask. This one brings a category, an
    // image with its hash, and a rank.
    room_edit.mask = 0x1fff;
    room_edit.name = "n";
    room_edit.category = "c";
    room_edit.image = "i";
    room_edit.image_hash = "h";
    room_edit.rank = 1;
    room_edit_request room_clear;
    // The counterpart of room_edit: same room and same mask, but only the name has a value, while
    // category, image, image hash and rank keep their defaults. The row "room_update clearing"
    // passes it with the two flags turned round, true and false instead of false and true.
    room_clear.room_id = 1;
    room_clear.mask = 0x1fff;
    room_clear.name = "n";
    room_add_file_request file;
    file.room_id = 1;
    // Folder 1 is the folder 'a' of room 1 that is seeded before the loop; without it this id
    // would point at nothing. The table gives this request to room_file_insert, then to the
    // lookups by name and nonce, and then to room_file_replace, so the replace comes when new.png
    // has already been inserted.
    file.folder_id = 1;
    file.timestamp = 9;
    file.name = "new.png";
    file.hash = "h";
    file.image = "i";
    file.image_hash = "ih";
    file.social_id = 7;
    room_add_file_request top_file = file;
    // The copy is taken once all other fields are set, since a later change to file would not
    // reach it. Folder 0 is what the rows named top pass, so the lookups by name and by nonce run
    // once for folder 1 and once for the top level of the room.
    top_file.folder_id = 0;
    room_edit_file_request file_edit;
    file_edit.room_id = 1;
    file_edit.file_id = 1;
    // 0x3 sets bits 0 and 1. The file edited is the seeded file 1; room_file_remove further down
    // uses id 99, so file 1 is still there when room_file_get_owner_id asks for it.
    file_edit.mask = 0x3;
    file_edit.name = "renamed";
    room_add_folder_request folder;
    folder.room_id = 1;
    // The parent is the seeded folder 'a', which already holds folder 'b'. The name "new" differs
    // from both, so room_folder_insert adds a third folder, and the lookups by name and by nonce
    // that follow it get this same request.
    folder.parent_id = 1;
    folder.timestamp = 9;
    folder.name = "new";
    folder.image = "i";
    folder.image_hash = "h";
    folder.social_id = 7;
    room_edit_folder_request folder_edit;
    folder_edit.room_id = 1;
    folder_edit.folder_id = 2;
    // 0x7f sets bits 0 to 6. Folder 2 is the seeded 'b' inside folder 1, renamed to "b2", a name
    // that none of the other folders here has.
    folder_edit.mask = 0x7f;
    folder_edit.name = "b2";
    folder_edit.image = "i";
    folder_edit.image_hash = "h";
    // The full form of a change, with the flags, the text and the signature given. The row
    // "user_text_update clearing" passes just modified and replace_text; members left out of a
    // designated initializer take their defaults, so the two rows run the same function with and
    // without values.
    const text_change edit{
        .modified = 2, .replace_text = true, .blob = true, .set_urgent = true, .urgent = true, .text = "t",
        .signature = "s"};
    struct operation
    {
        // Shown by the trace when the row fails. Where one function has several rows, a suffix
        // such as "user", "top", "folder" or "clearing" tells the overload or the argument case
        // apart, so a new row needs a name of its own.
        const char* name;
        // Each lambda has its own type, so the array needs a common one to hold them all. The
        // lambdas declare their parameter as auto*, which becomes sql_connection* through this
        // signature, and the void result discards whatever a table function returns.
        std::function<void(sql_connection*)> run;
    };
    // The order of the rows matters, because a row sees what earlier rows wrote.
    // channel_role_upsert links role 3 to channel 1 before channel_role_remove unlinks it. In the
    // text families, filler text 5 gets its mentions inserted and replaced before it is removed.
    // quantum_remove_all comes after the last row that reads a quantum table. The removes of a
    // room, a room file and a folder use id 99, which no seeded row has, so room 1 and its content
    // stay for the rows below them.
    const operation operations[] = {
        {"channel_is_owner", [](auto* c) { channel_is_owner(c, 1, 1); }},
        {"channel_find_by_nonce", [&](auto* c) { channel_find_by_nonce(c, channel, 1, true); }},
        {"channel_role_has_permission", [](auto* c) { channel_role_has_permission(c, 3, 1); }},
        {"channel_get_permissions", [](auto* c) { channel_get_permissions(c, 3); }},
        {"channel_public_has_permission", [](auto* c) { channel_public_has_permission(c, 1, 1); }},
        {"channel_can_access", [](auto* c) { channel_can_access(c, 2, 1); }},
        {"channel_secret_has_permission", [](auto* c) { channel_secret_has_permission(c, 2, 1); }},
        {"channel_has_permission", [](auto* c) { channel_has_permission(c, 2, 1); }},
        {"channel_get_sight_among", [](auto* c) { channel_get_sight_among(c, 2, {1, 2}); }},
        {"channel_get_sight_within", [](auto* c) { channel_get_sight_within(c, 3, 10); }},
        {"channel_get_role_holders_among", [](auto* c) { channel_get_role_holders_among(c, 3, {1, 2}); }},
        {"channel_get_role_holders_within", [](auto* c) { channel_get_role_holders_within(c, 3, 10); }},
        {"channel_get_role_sight_ids", [](auto* c) { channel_get_role_sight_ids(c, 2, 4); }},
        {"channel_get_hidden_ids", [](auto* c) { channel_get_hidden_ids(c, 4); }},
        {"channel_get", [](auto* c) { channel_get(c, 1); }},
        {"channel_get user", [](auto* c) { channel_get(c, 1, 2); }},
        {"channel_get_all", [](auto* c) { channel_get_all(c); }},
        {"channel_get_all user", [](auto* c) { channel_get_all(c, 2); }},
        {"channel_role_upsert", [](auto* c) { channel_role_upsert(c, 1, 3); }},
        {"channel_role_remove", [](auto* c) { channel_role_remove(c, 1, 3); }},
        {"channel_user_upsert", [](auto* c) { channel_user_upsert(c, 1, 3); }},
        {"channel_user_remove", [](auto* c) { channel_user_remove(c, 1, 3); }},
        {"channel_get_roles", [](auto* c) { channel_get_roles(c, 3, 1); }},
        {"channel_get_rooms", [](auto* c) { channel_get_rooms(c, 1); }},
        {"channel_get_rooms user", [](auto* c) { channel_get_rooms(c, 1, 1); }},
        {"channel_get_users", [](auto* c) { channel_get_users(c, 2); }},
        {"channel_get_users user", [](auto* c) { channel_get_users(c, 2, 1); }},
        {"fcm_token_upsert", [](auto* c) { fcm_token_upsert(c, "t", 1, 1, 1, 1); }},
        {"fcm_token_get_user_tokens", [](auto* c) { fcm_token_get_user_tokens(c, 1, 3); }},
        {"fcm_token_get_room_tokens", [](auto* c) { fcm_token_get_room_tokens(c, 1, 1, 3); }},
        {"fcm_token_get_secret_room_tokens", [](auto* c) { fcm_token_get_secret_room_tokens(c, 2, 2, 3); }},
        {"fcm_token_remove", [](auto* c) { fcm_token_remove(c, "t"); }},
        {"note_is_owner", [](auto* c) { note_is_owner(c, 1, 1); }},
        {"note_find_nonce", [&](auto* c) { note_find_nonce(c, note, 1, true); }},
        {"note_file_find_nonce", [&](auto* c) { note_file_find_nonce(c, note_file, 1); }},
        {"note_is_ciphered_or_social", [](auto* c) { note_is_ciphered_or_social(c, 1); }},
        {"note_get", [](auto* c) { note_get(c, 1); }},
        {"note_get_notes", [](auto* c) { note_get_notes(c, 1); }},
        {"note_file_is_owner", [](auto* c) { note_file_is_owner(c, 1, 1); }},
        {"note_file_is_ciphered_or_social", [](auto* c) { note_file_is_ciphered_or_social(c, 1); }},
        {"note_file_get", [](auto* c) { note_file_get(c, 1, 1); }},
        {"note_file_get_files", [](auto* c) { note_file_get_files(c, 1); }},
        {"quantum_upsert", [](auto* c) { quantum_upsert(c, 77); }},
        {"quantum_user_upsert", [](auto* c) { quantum_user_upsert(c, 77, 4); }},
        {"quantum_user_remove", [](auto* c) { quantum_user_remove(c, 77, 4); }},
        {"quantum_user_get_user_ids", [](auto* c) { quantum_user_get_user_ids(c, 77); }},
        {"quantum_user_get_users", [](auto* c) { quantum_user_get_users(c, 77); }},
        {"quantum_user_get_users user", [](auto* c) { quantum_user_get_users(c, 77, 1); }},
        {"quantum_text_is_owner", [](auto* c) { quantum_text_is_owner(c, 1, 77, 1); }},
        {"quantum_text_find_nonce",
         [&](auto* c) { quantum_text_find_nonce(c, {.nonce = 9, .owner_id = 1, .quantum_id = 77}, mentions); }},
        {"quantum_text_file_holds",
         [](auto* c) { quantum_text_file_holds(c, 0, {.quantum_id = 77, .text_id = 2, .hash = "h", .name = "n"}); }},
        {"quantum_text_get", [](auto* c) { quantum_text_get(c, 2, 77, 1); }},
        {"quantum_text_get_newer", [](auto* c) { quantum_text_get_newer(c, 0, 77, 1); }},
        {"quantum_text_get_older", [](auto* c) { quantum_text_get_older(c, 19, 77, 1); }},
        {"quantum_text_get_both", [](auto* c) { quantum_text_get_both(c, 5, 77, 1); }},
        {"quantum_text_get_search_bound", [](auto* c) { quantum_text_get_search_bound(c, "f", 77); }},
        {"quantum_text_file_is_owner", [](auto* c) { quantum_text_file_is_owner(c, 11, 77, 2); }},
        {"quantum_text_file_count", [](auto* c) { quantum_text_file_count(c, 2); }},
        {"quantum_text_file_get", [](auto* c) { quantum_text_file_get(c, 11, 2, 77, 1); }},
        {"quantum_text_file_get_files", [](auto* c) { quantum_text_file_get_files(c, 2, 77, 1); }},
        {"quantum_text_file_get_hashes", [](auto* c) { quantum_text_file_get_hashes(c); }},
        {"quantum_text_mention_insert_all", [&](auto* c) { quantum_text_mention_insert_all(c, 77, 5, mentions); }},
        {"quantum_text_mention_replace_all", [&](auto* c) { quantum_text_mention_replace_all(c, 77, 5, mentions); }},
        {"quantum_text_remove", [](auto* c) { quantum_text_remove(c, 5, 77); }},
        {"quantum_text_remove_all", [](auto* c) { quantum_text_remove_all(c, 88); }},
        {"room_is_owner", [](auto* c) { room_is_owner(c, 1, 1); }},
        {"room_is_social", [](auto* c) { room_is_social(c, 1); }},
        {"room_can_access", [](auto* c) { room_can_access(c, 2, 2, 1); }},
        {"room_has_permission", [](auto* c) { room_has_permission(c, 2, 2, 1); }},
        {"room_get_sight_among", [](auto* c) { room_get_sight_among(c, 2, {1, 2}); }},
        {"room_get_sight_within", [](auto* c) { room_get_sight_within(c, 2, 10); }},
        {"room_get", [](auto* c) { room_get(c, 1); }},
        {"room_get user", [](auto* c) { room_get(c, 1, 1); }},
        {"room_get_rooms", [](auto* c) { room_get_rooms(c); }},
        {"room_get_rooms user", [](auto* c) { room_get_rooms(c, 1); }},
        {"room_get_rooms_by_channel", [](auto* c) { room_get_rooms_by_channel(c); }},
        {"room_get_rooms_by_channel user", [](auto* c) { room_get_rooms_by_channel(c, 1); }},
        {"room_file_is_owner", [](auto* c) { room_file_is_owner(c, 1, 1); }},
        {"room_file_is_social", [](auto* c) { room_file_is_social(c, 1); }},
        {"room_file_get", [](auto* c) { room_file_get(c, 1, 1, 1); }},
        {"room_file_get_files top", [](auto* c) { room_file_get_files(c, 0, 1, 1); }},
        {"room_file_get_files folder", [](auto* c) { room_file_get_files(c, 1, 1, 1); }},
        {"room_file_get_files_page top", [](auto* c) { room_file_get_files_page(c, 0, 0, 1, 1); }},
        {"room_file_get_files_page folder", [](auto* c) { room_file_get_files_page(c, 0, 1, 1, 1); }},
        {"room_file_search", [](auto* c) { room_file_search(c, "a", 1, 1); }},
        {"room_folder_is_owner", [](auto* c) { room_folder_is_owner(c, 1, 1); }},
        {"room_folder_is_social", [](auto* c) { room_folder_is_social(c, 1); }},
        {"room_folder_get", [](auto* c) { room_folder_get(c, 1, 1, 1); }},
        {"room_folder_get_folders top", [](auto* c) { room_folder_get_folders(c, 0, 1, 1); }},
        {"room_folder_get_folders folder", [](auto* c) { room_folder_get_folders(c, 1, 1, 1); }},
        {"room_folder_get_folders_page top", [](auto* c) { room_folder_get_folders_page(c, 1, 0, 1, 1); }},
        {"room_folder_get_folders_page folder", [](auto* c) { room_folder_get_folders_page(c, 1, 1, 1, 1); }},
        {"room_folder_search", [](auto* c) { room_folder_search(c, "a", 1, 1); }},
        {"room_text_insert",
         [&](auto* c) { room_text_insert(c, {.created = 1, .owner_id = 1, .room_id = 1, .text = "t"}, mentions); }},
        {"room_text_find_nonce",
         [&](auto* c) { room_text_find_nonce(c, {.nonce = 1, .owner_id = 1, .room_id = 1}, mentions); }},
        {"room_text_file_holds",
         [](auto* c) { room_text_file_holds(c, 0, {.room_id = 1, .text_id = 2, .hash = "h", .name = "n"}); }},
        {"room_text_update",
         [](auto* c) { room_text_update(c, 1, 1, {.modified = 2, .replace_text = true, .set_urgent = true}); }},
        {"room_text_file_insert",
         [](auto* c) {
             // Room 1 and its text 1 come from the fixture. Both hashes are given, but no id, so
             // the call cannot refer to the new file afterwards; the next row,
             // room_text_file_hash, works on fixture file 11 instead.
             room_text_file_insert(c, {.created = 1, .owner_id = 1, .room_id = 1, .text_id = 1, .hash = "h",
                                       .image_hash = "i", .name = "n"});
         }},
        {"room_text_file_hash", [](auto* c) { room_text_file_hash(c, 11, 2, 1, true); }},
        {"room_text_is_owner", [](auto* c) { room_text_is_owner(c, 1, 1, 1); }},
        {"room_text_is_social", [](auto* c) { room_text_is_social(c, 2); }},
        {"room_text_get", [](auto* c) { room_text_get(c, 2, 1, 1); }},
        {"room_text_get_newer", [](auto* c) { room_text_get_newer(c, 0, 1, 1); }},
        {"room_text_get_older", [](auto* c) { room_text_get_older(c, 19, 1, 1); }},
        {"room_text_get_both", [](auto* c) { room_text_get_both(c, 5, 1, 1); }},
        {"room_text_search", [](auto* c) { room_text_search(c, "f", 1, 1); }},
        {"room_text_file_is_owner", [](auto* c) { room_text_file_is_owner(c, 11, 2); }},
        {"room_text_file_count", [](auto* c) { room_text_file_count(c, 2); }},
        {"room_text_file_get", [](auto* c) { room_text_file_get(c, 11, 2, 1, 1); }},
        {"room_text_file_get_files", [](auto* c) { room_text_file_get_files(c, 2, 1, 1); }},
        {"room_text_mention_insert_all", [&](auto* c) { room_text_mention_insert_all(c, 1, 5, mentions); }},
        {"room_text_mention_replace_all", [&](auto* c) { room_text_mention_replace_all(c, 1, 5, mentions); }},
        {"room_text_remove", [](auto* c) { room_text_remove(c, 5, 1); }},
        {"server_text_is_owner", [](auto* c) { server_text_is_owner(c, 1, 1); }},
        {"server_text_find_nonce", [&](auto* c) { server_text_find_nonce(c, {.nonce = 9, .owner_id = 1}, mentions); }},
        {"server_text_file_holds",
         [](auto* c) { server_text_file_holds(c, 0, {.owner_id = 1, .text_id = 1, .hash = "h", .name = "n"}); }},
        {"server_text_get", [](auto* c) { server_text_get(c, 1); }},
        {"server_text_get_older", [](auto* c) { server_text_get_older(c, 1000, 1); }},
        {"server_text_file_is_owner", [](auto* c) { server_text_file_is_owner(c, 11, 1); }},
        {"server_text_file_get", [](auto* c) { server_text_file_get(c, 11, 2); }},
        {"server_text_file_get_files", [](auto* c) { server_text_file_get_files(c, 1); }},
        {"server_text_mention_insert_all", [&](auto* c) { server_text_mention_insert_all(c, 5, 1, mentions); }},
        {"server_text_mention_replace_all", [&](auto* c) { server_text_mention_replace_all(c, 5, 1, mentions); }},
        {"server_text_remove", [](auto* c) { server_text_remove(c, 5); }},
        {"server_text_remove_all", [](auto* c) { server_text_remove_all(c, 2); }},
        {"user_text_get", [](auto* c) { user_text_get(c, 2, 1, 2); }},
        {"user_text_get_newer", [](auto* c) { user_text_get_newer(c, 0, 1, 2); }},
        {"user_text_get_older", [](auto* c) { user_text_get_older(c, 19, 1, 2); }},
        {"user_text_get_both", [](auto* c) { user_text_get_both(c, 5, 1, 2); }},
        {"user_text_is_owner", [](auto* c) { user_text_is_owner(c, 1, 1); }},
        {"user_text_is_ciphered", [](auto* c) { user_text_is_ciphered(c, 2); }},
        {"user_text_file_is_owner", [](auto* c) { user_text_file_is_owner(c, 11, 1); }},
        {"user_text_file_count", [](auto* c) { user_text_file_count(c, 2); }},
        {"user_text_file_get", [](auto* c) { user_text_file_get(c, 11, 2, 1, 2); }},
        {"user_text_file_get_files", [](auto* c) { user_text_file_get_files(c, 2, 1, 2); }},
        {"user_text_mention_insert_all", [&](auto* c) { user_text_mention_insert_all(c, 5, 1, mentions); }},
        {"user_text_mention_replace_all", [&](auto* c) { user_text_mention_replace_all(c, 5, 1, mentions); }},
        {"user_text_remove", [](auto* c) { user_text_remove(c, 5); }},
        {"user_text_remove_conversation", [](auto* c) { user_text_remove_conversation(c, 2, 1); }},
        {"user_text_remove_all", [](auto* c) { user_text_remove_all(c, 2); }},
        {"user_channel_state_upsert_muted", [](auto* c) { user_channel_state_upsert_muted(c, 1, 1, true); }},
        {"user_room_state_upsert_muted", [](auto* c) { user_room_state_upsert_muted(c, 1, 1, true); }},
        {"user_user_state_upsert_muted", [](auto* c) { user_user_state_upsert_muted(c, 1, 3, true); }},
        {"user_server_state_upsert_muted", [](auto* c) { user_server_state_upsert_muted(c, 1, true); }},
        {"user_channel_state_upsert_last_read_id",
         [](auto* c) { user_channel_state_upsert_last_read_id(c, 1, 1, 3); }},
        {"user_room_state_upsert_last_read_id", [](auto* c) { user_room_state_upsert_last_read_id(c, 1, 1, 3); }},
        {"user_user_state_upsert_last_read_id", [](auto* c) { user_user_state_upsert_last_read_id(c, 1, 3, 3); }},
        {"quantum_remove_all", [](auto* c) { quantum_remove_all(c); }},
        {"channel_is_secret", [](auto* c) { channel_is_secret(c, 2); }},
        {"room_get_image_hash", [](auto* c) { room_get_image_hash(c, 1); }},
        {"room_get_name_channel", [](auto* c) { room_get_name_channel(c, 1); }},
        {"room_insert", [&](auto* c) { room_insert(c, room, 1, 1, true); }},
        {"room_find_by_nonce", [&](auto* c) { room_find_by_nonce(c, room, 1, true); }},
        {"room_update", [&](auto* c) { room_update(c, room_edit, false, true, 2); }},
        {"room_update clearing", [&](auto* c) { room_update(c, room_clear, true, false, 2); }},
        {"room_remove", [](auto* c) { room_remove(c, 99); }},
        {"room_text_exists", [](auto* c) { room_text_exists(c, 1, 1); }},
        {"room_text_file_get_hashes", [](auto* c) { room_text_file_get_hashes(c, 2, 1); }},
        {"room_file_insert", [&](auto* c) { room_file_insert(c, file, 1, 1, true); }},
        {"room_file_find_by_name", [&](auto* c) { room_file_find_by_name(c, file); }},
        {"room_file_find_by_name top", [&](auto* c) { room_file_find_by_name(c, top_file); }},
        {"room_file_find_by_nonce", [&](auto* c) { room_file_find_by_nonce(c, file, 1); }},
        {"room_file_find_by_nonce top", [&](auto* c) { room_file_find_by_nonce(c, top_file, 1); }},
        {"room_file_replace", [&](auto* c) { room_file_replace(c, file, 1, 1, 2, true); }},
        {"room_file_update", [&](auto* c) { room_file_update(c, file_edit, true, 2); }},
        {"room_file_get_owner_id", [](auto* c) { room_file_get_owner_id(c, 1, 1); }},
        {"room_file_remove", [](auto* c) { room_file_remove(c, 99, 1); }},
        {"room_folder_exists", [](auto* c) { room_folder_exists(c, 1, 1); }},
        {"room_folder_walk_up", [](auto* c) { room_folder_walk_up(c, 2, 1, 64); }},
        {"room_folder_get_image_hash", [](auto* c) { room_folder_get_image_hash(c, 1, 1); }},
        {"room_folder_insert", [&](auto* c) { room_folder_insert(c, folder, 1, 1); }},
        {"room_folder_find_by_name", [&](auto* c) { room_folder_find_by_name(c, folder); }},
        {"room_folder_find_by_nonce", [&](auto* c) { room_folder_find_by_nonce(c, folder, 1); }},
        {"room_folder_update", [&](auto* c) { room_folder_update(c, folder_edit, true, 2); }},
        {"room_folder_get_owner_id", [](auto* c) { room_folder_get_owner_id(c, 1, 1); }},
        {"room_folder_remove", [](auto* c) { room_folder_remove(c, 99, 1); }},
        {"user_room_state_upsert", [](auto* c) { user_room_state_upsert(c, 1, 1, 3, true); }},
        {"user_user_state_upsert", [](auto* c) { user_user_state_upsert(c, 1, 3, 3, true); }},
        {"server_text_file_get_hashes", [](auto* c) { server_text_file_get_hashes(c, 1); }},
        {"server_text_file_get_owner_hashes", [](auto* c) { server_text_file_get_owner_hashes(c, 1); }},
        {"user_text_insert",
         [&](auto* c) {
             // Nonce 9 with owner 1 and user 2 is the key that user_text_find_nonce asks for a few
             // rows later, so this insert has to stay above that row for the lookup to have a
             // candidate. Partner 3 and quoted text 1 are ids of alice's fixture texts. Cipher
             // key, cipher text, plain text and signature are all given, so the insert binds a
             // value for them.
             user_text_insert(c,
                              {.created = 1, .nonce = 9, .owner_id = 1, .user_id = 2, .sent = true, .urgent = true,
                               .partner_id = 3, .quoted_id = 1, .cipher_key = "k", .cipher_text = "t", .text = "x",
                               .signature = "s"},
                              mentions);
         }},
        {"user_text_set_partner", [](auto* c) { user_text_set_partner(c, 1, 3); }},
        {"user_text_update", [&](auto* c) { user_text_update(c, 1, edit); }},
        {"user_text_update clearing", [](auto* c) { user_text_update(c, 1, {.modified = 2, .replace_text = true}); }},
        {"user_text_find_nonce",
         [&](auto* c) {
             // A direct text is stored as two copies, and the lookup takes a key for both. Owner
             // and user change places between them: owner 1 with user 2 is the sender's copy,
             // marked as sent, and owner 2 with user 1 is the receiver's. Both keys carry the same
             // nonce, 9.
             user_text_find_nonce(c, {.nonce = 9, .owner_id = 1, .user_id = 2, .sent = true},
                                  {.nonce = 9, .owner_id = 2, .user_id = 1}, mentions);
         }},
        {"user_text_id_by_nonce", [](auto* c) { user_text_id_by_nonce(c, 2, 1, 9); }},
        {"user_text_file_holds",
         [](auto* c) {
             // Again one key per copy, with owner and user swapped. The first names text 2 of
             // alice's copy, while the second gives no text id. The fixture's direct files do not
             // have the hash "h", and the row that inserts one comes later, so this runs as a
             // lookup without a match.
             user_text_file_holds(c, 0, {.owner_id = 1, .text_id = 2, .user_id = 2, .hash = "h", .name = "n"},
                                  {.owner_id = 2, .user_id = 1, .hash = "h", .name = "n"});
         }},
        {"user_text_in_conversation", [](auto* c) { user_text_in_conversation(c, 1, 1, 2); }},
        {"user_text_get_partner_id", [](auto* c) { user_text_get_partner_id(c, 1); }},
        {"user_text_get_link", [](auto* c) { user_text_get_link(c, 1); }},
        {"user_text_is_sent", [](auto* c) { user_text_is_sent(c, 1, 1, 2); }},
        {"user_text_file_insert",
         [](auto* c) {
             // Besides the file itself, the members of its preview image are filled, so both
             // groups of columns get values. Partner 11 is a fixture file. The rows after this one
             // go on with file 11 too: user_text_file_set_partner links it to 12, and
             // user_text_file_hash runs with its last flag false and then true.
             user_text_file_insert(c, {.animation = true, .created = 1, .partner_id = 11, .owner_id = 1,
                                       .text_id = 1, .user_id = 2, .size = 1, .height = 1, .width = 1,
                                       .image = true, .image_height = 1, .image_size = 1, .image_width = 1,
                                       .hash = "h", .cipher_key = "k", .image_hash = "i", .name = "n"});
         }},
        {"user_text_file_set_partner", [](auto* c) { user_text_file_set_partner(c, 11, 12); }},
        {"user_text_file_hash", [](auto* c) { user_text_file_hash(c, 11, 1, 2, 2, false); }},
        {"user_text_file_hash preview", [](auto* c) { user_text_file_hash(c, 11, 1, 2, 2, true); }},
        {"user_text_file_get_hashes", [](auto* c) { user_text_file_get_hashes(c, 2); }},
        {"user_text_file_get_conversation_hashes",
         [](auto* c) { user_text_file_get_conversation_hashes(c, 1, 2); }},
    };
    // content_sql brings no notes, folders or room files, so the rows for them would otherwise
    // find nothing. Parents are inserted before what refers to them: the note before its file, the
    // folders before the room file. The UPDATE puts folder 2 inside folder 1, which gives
    // room_folder_walk_up, starting at 2, a parent to climb to.
    db->execute("INSERT INTO note(id, owner_id, created) VALUES (1, 1, 1);"
                "INSERT INTO note_file(id, note_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'n');"
                "INSERT INTO room_folder(id, room_id, owner_id, created, name) VALUES (1, 1, 1, 1, 'a'), (2, 1, 1, 1, "
                "'b');"
                "UPDATE room_folder SET folder_id = 1 WHERE id = 2;"
                "INSERT INTO room_file(id, room_id, folder_id, owner_id, created, hash, name) VALUES (1, 1, 1, 1, 1, "
                "x'aa', 'a');");
    // The rows share one connection and one set of data, with no reset between them. A write that
    // fails can therefore change what a later row meets, so when several rows fail, start with the
    // first.
    for (const auto& op : operations) {
        // The failing check below is the same source line for all rows, so this is what identifies
        // the statement. The trace lasts until the end of the iteration and does not leak into the
        // next row.
        SCOPED_TRACE(op.name);
        // EXPECT instead of ASSERT lets the loop go on after a failure, so one run lists all the
        // rows that threw.
        EXPECT_NO_THROW(op.run(db));
    }
}

// These overloads take no connection argument, unlike the calls in the test above. Here the
// results are compared as well, against the fixture's known rows, and the calls build on each
// other: the page is read before the removal shortens it.
TEST_F(content_statements_test, pooled_forms_lease_their_own_connection)
{
    // A few pooled forms, one per kind of result: they run while the fixture holds its lease.
    EXPECT_TRUE(channel_can_access(1, 99));
    // Room 2 lies in secret channel 2. Of the four candidates, alice and Bob see that channel;
    // users 3 and 4 are filtered out of the answer.
    EXPECT_EQ(room_get_sight_among(2, {1, 2, 3, 4}), (std::set<std::uint64_t>{1, 2}));
    // The start id is excluded: newer than 16 gives 17, 18 and 19. Text 20 has a higher id but
    // belongs to room 2. This must run before the removal of text 19 below, or it would find two.
    EXPECT_EQ(room_text_get_newer(16, 1, 1).size(), 3u);
    // User 3 marks room 1 as read up to text 4. The result is the number of rows written, 1.
    EXPECT_EQ(user_room_state_upsert_last_read_id(3, 1, 4), 1u);
    // Text 19 is a plain filler that no other text quotes, and one removed text is reported.
    EXPECT_EQ(room_text_remove(19, 1), 1u);
    // The fixture writes 20 room texts: four by hand, the fillers 5 to 19, which are 15, and text
    // 20 in room 2. One removal leaves 19, so a delete that took more than text 19 would show
    // here.
    EXPECT_EQ(count("room_text"), 19);
}

} // namespace
} // namespace tav
