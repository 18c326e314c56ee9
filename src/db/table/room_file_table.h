// The files and folders of rooms (room_file, room_folder): ownership and social tests, one
// file or folder, the own files or sub-folders of one folder (folder_id 0: the top level of
// the room), pages of them and searches by name. File listings leave out files whose hash
// is not stored yet. user_id is the reader: it decides the owner flags. Names compare and
// order without regard to case. Each takes the caller's leased connection; the forms
// without one lease their own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class file_data;
class folder_data;
class room_add_file_request;
class room_add_folder_request;
class room_edit_file_request;
class room_edit_folder_request;
class sql_connection;

// Rows per page, and the most a search returns.
inline constexpr std::uint64_t room_file_page_size = 16;
inline constexpr std::uint64_t room_file_search_limit = 128;
// No bound on the bytes a whole listing reads.
inline constexpr std::uint64_t unbounded_listing = ~std::uint64_t{0};

bool room_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool room_file_is_owner(std::uint64_t id, std::uint64_t owner_id);
bool room_file_is_social(sql_connection* connection, std::uint64_t id);
bool room_file_is_social(std::uint64_t id);
// Also a file without a hash. Empty when the room has no such file.
std::shared_ptr<file_data> room_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                         std::uint64_t user_id);
std::shared_ptr<file_data> room_file_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id);
// The file's stored digest; empty when the room has no such file or it has none yet.
std::string room_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
// The folder's files with a hash, by name; reading stops once the records' packed bounds pass
// max_bytes (the file that passes it is the last one).
std::vector<std::shared_ptr<file_data>> room_file_get_files(sql_connection* connection, std::uint64_t folder_id,
                                                            std::uint64_t room_id, std::uint64_t user_id,
                                                            std::uint64_t max_bytes = unbounded_listing);
std::vector<std::shared_ptr<file_data>> room_file_get_files(std::uint64_t folder_id, std::uint64_t room_id,
                                                            std::uint64_t user_id);
// The same list from position offset, at most 16.
std::vector<std::shared_ptr<file_data>> room_file_get_files_page(sql_connection* connection, std::uint64_t offset,
                                                                 std::uint64_t folder_id, std::uint64_t room_id,
                                                                 std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> room_file_get_files_page(std::uint64_t offset, std::uint64_t folder_id,
                                                                 std::uint64_t room_id, std::uint64_t user_id);
// At most 128 files of the room, at any depth and with or without a hash, whose name
// contains the text ('%' and '_' are wildcards), by name; none for a text longer than the
// database takes as a pattern.
std::vector<std::shared_ptr<file_data>> room_file_search(sql_connection* connection, std::string_view text,
                                                         std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> room_file_search(std::string_view text, std::uint64_t room_id,
                                                         std::uint64_t user_id);

// The stored digests a removal may free: the file's hash and preview, or those of the folder
// and of every folder and file under it, at any depth. Empty for an id not of the room.
std::vector<std::string> room_file_digests(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
std::vector<std::string> room_folder_tree_digests(sql_connection* connection, std::uint64_t id,
                                                  std::uint64_t room_id);
// Those of a whole room (its picture, its folders, files and text attachments), or of every
// room of a channel.
std::vector<std::string> room_digests(sql_connection* connection, std::uint64_t room_id);
std::vector<std::string> channel_rooms_digests(sql_connection* connection, std::uint64_t channel_id);

// The file of that name in the folder (0: the top level) of the room: its id, stored digest and
// owner. The name is compared as the request sends it (raw bytes with a social id). Empty when
// the folder holds no file of that name.
struct room_file_named
{
    std::uint64_t id = 0;
    std::string hash;
    std::uint64_t owner_id = 0;
};
std::optional<room_file_named> room_file_find_by_name(sql_connection* connection, const room_add_file_request& add);
// The owner's file of that name under the upload's key (its timestamp as the nonce, the room,
// the folder): the row the same upload wrote. Looked up by the key's own index.
std::optional<room_file_named> room_file_find_by_nonce(sql_connection* connection, const room_add_file_request& add,
                                                       std::uint64_t owner_id);
// Whether the row the upload writes as the owner's would meet the table's key (nonce, owner,
// room, folder) on another file of its folder: with the request's timestamp as a new file's
// nonce (`replaced` 0), or with the nonce the replaced file keeps. Never at the top level,
// where the key holds no folder.
bool room_file_key_taken(sql_connection* connection, const room_add_file_request& add, std::uint64_t owner_id,
                         std::uint64_t replaced);
// Whether moving the room's file `id` into the folder would meet the table's key on another
// file there: one with the moved file's owner and nonce. Never at the top level (0).
bool room_file_move_key_taken(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                              std::uint64_t folder_id);
// Writes a new file of the owner from an upload: the request's timestamp is the nonce; the
// preview columns are written only with preview bytes, the social id and folder only when not
// 0; name is a blob with a social id. Answers the new id (0 when no row was inserted).
std::uint64_t room_file_insert(sql_connection* connection, const room_add_file_request& add, std::uint64_t owner_id,
                               std::uint64_t created, bool animation);
// Writes an upload over the room's file `id` (its content, preview, social id and owner;
// `created` and `modified` both take `now`), keeping its name, folder and nonce. Without
// preview bytes the preview columns are cleared. Answers the rows changed (0 for a file not of
// the room).
std::uint32_t room_file_replace(sql_connection* connection, const room_add_file_request& add, std::uint64_t id,
                                std::uint64_t owner_id, std::uint64_t now, bool animation);
// An edit's one UPDATE: `modified`, then the folder (0: the top level) and the name (a blob
// when `social`) the mask names. Answers the rows changed (0 for a file not of the room).
std::uint32_t room_file_update(sql_connection* connection, const room_edit_file_request& edit, bool social,
                               std::uint64_t modified);
// The owner of the room's file; empty for an id not of the room.
std::optional<std::uint64_t> room_file_get_owner_id(sql_connection* connection, std::uint64_t id,
                                                    std::uint64_t room_id);
// Deletes the room's file; answers the rows deleted.
std::uint32_t room_file_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);

// The folder lies in the room.
bool room_folder_exists(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
// The chain of folders from `folder_id` up to the room's top level, read up its parent links by
// id in one statement: how many folders it holds (the folder's depth, 1 for a folder of the top
// level, 0 for folder 0 or none), and whether `sought` is one of them. The walk reads at most
// `limit` folders: a chain of `limit` may go on above, whatever depth (or cycle) the rows hold.
struct room_folder_chain
{
    std::uint64_t length = 0;
    bool holds = false;
};
room_folder_chain room_folder_walk_up(sql_connection* connection, std::uint64_t folder_id, std::uint64_t sought,
                                      std::uint64_t limit);
// The raw digest of the room's folder's picture; empty without one.
std::string room_folder_get_image_hash(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
// The folder of that name under the parent (0: the top level) of the room, the name compared
// as the request sends it; 0 for none.
std::uint64_t room_folder_find_by_name(sql_connection* connection, const room_add_folder_request& add);
// The owner's folder of that name under the request's key (its timestamp as the nonce, the
// room, the parent): the row the same request made; 0 for none. Looked up by the key's index.
std::uint64_t room_folder_find_by_nonce(sql_connection* connection, const room_add_folder_request& add,
                                        std::uint64_t owner_id);
// Whether the owner's new folder would meet the table's key (nonce, owner, room, parent) on
// another folder under its parent, with the request's timestamp as its nonce; or, for a move,
// whether the room's folder `id` would meet it under the new parent, where another folder has
// its owner and nonce. Never at the top level (parent 0).
bool room_folder_key_taken(sql_connection* connection, const room_add_folder_request& add, std::uint64_t owner_id);
bool room_folder_move_key_taken(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                std::uint64_t parent_id);
// Writes a new folder of the owner: the request's timestamp is the nonce; the parent and the
// social id only when not 0, and the picture columns only with picture bytes. Answers the new
// id (0 when no row was inserted).
std::uint64_t room_folder_insert(sql_connection* connection, const room_add_folder_request& add,
                                 std::uint64_t owner_id, std::uint64_t created);
// An edit's one UPDATE: `modified`, then the picture (cleared by empty bytes), the parent (0:
// the top level) and the name (a blob when `social`) the mask names. Answers the rows changed
// (0 for a folder not of the room).
std::uint32_t room_folder_update(sql_connection* connection, const room_edit_folder_request& edit, bool social,
                                 std::uint64_t modified);
std::optional<std::uint64_t> room_folder_get_owner_id(sql_connection* connection, std::uint64_t id,
                                                      std::uint64_t room_id);
// Deletes the room's folder; the folders and files under it go by cascade, whatever the depth
// of the tree (inside the caller's transaction when one is open, else in one of its own).
// Answers the rows deleted.
std::uint32_t room_folder_remove(sql_connection* connection, std::uint64_t id, std::uint64_t room_id);
// Moves every folder that holds a folder and lies two levels deep or more, of the room or of
// every room of the channel, to the top level, so that the delete of the room or channel
// reaches each folder within three cascade steps however deep the chains were. Only inside
// the transaction (or savepoint) that deletes them.
void room_folders_unnest(sql_connection* connection, std::uint64_t room_id);
void channel_room_folders_unnest(sql_connection* connection, std::uint64_t channel_id);

bool room_folder_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool room_folder_is_owner(std::uint64_t id, std::uint64_t owner_id);
bool room_folder_is_social(sql_connection* connection, std::uint64_t id);
bool room_folder_is_social(std::uint64_t id);
std::shared_ptr<folder_data> room_folder_get(sql_connection* connection, std::uint64_t id, std::uint64_t room_id,
                                             std::uint64_t user_id);
std::shared_ptr<folder_data> room_folder_get(std::uint64_t id, std::uint64_t room_id, std::uint64_t user_id);
// The folder's sub-folders, by name; reading stops as room_file_get_files's does.
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders(sql_connection* connection,
                                                                  std::uint64_t folder_id, std::uint64_t room_id,
                                                                  std::uint64_t user_id,
                                                                  std::uint64_t max_bytes = unbounded_listing);
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders(std::uint64_t folder_id, std::uint64_t room_id,
                                                                  std::uint64_t user_id);
// At most 16 sub-folders that follow the folder after_id in the order of the listing (by
// name, then id); after_id 0 starts at the first. A cursor that names no folder of the room
// and parent (another room's, another parent's, or one removed between two pages) starts at
// the first too: folders may come again, none is lost, and nothing is told of other folders.
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders_page(sql_connection* connection,
                                                                       std::uint64_t after_id,
                                                                       std::uint64_t folder_id,
                                                                       std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<folder_data>> room_folder_get_folders_page(std::uint64_t after_id,
                                                                       std::uint64_t folder_id,
                                                                       std::uint64_t room_id, std::uint64_t user_id);
// At most 128 folders of the room whose name contains the text, by name; none for a text
// longer than the database takes as a pattern.
std::vector<std::shared_ptr<folder_data>> room_folder_search(sql_connection* connection, std::string_view text,
                                                             std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<folder_data>> room_folder_search(std::string_view text, std::uint64_t room_id,
                                                             std::uint64_t user_id);

} // namespace tav
