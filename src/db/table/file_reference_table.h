// Whether any row still names a stored file: the check made before a stored file is
// deleted. A stored file is deleted only when both checks answer false. Each check has a
// form on the caller's leased connection and a pooled form that leases its own. A database
// failure (prepare, bind or step) throws sqlite_exception rather than answering false, so
// that no file in use is deleted because of an error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

class sql_connection;

// Any file hash column (room, room text, direct text, note, quantum text and server text
// files) holds these bytes.
bool hash_is_referenced(sql_connection* connection, std::string_view hash);
bool hash_is_referenced(std::string_view hash);

// Any image hash column (the user, channel, room, folder, note and every file table) or the
// config row's image or icon holds these bytes.
bool image_hash_is_referenced(sql_connection* connection, std::string_view hash);
bool image_hash_is_referenced(std::string_view hash);

// Either of the two: a row still shows the stored file of these bytes.
bool digest_is_named(sql_connection* connection, std::string_view hash);

// Whether the user already holds the content a digest names: a file row of any table that
// the user owns names it (its own upload, or its copy of a direct text), or, for a room id
// other than 0, a file or text attachment row of that room does (the room's readers are
// served those). What a digest alone shows is never enough.
bool hash_is_held(sql_connection* connection, std::string_view hash, std::uint64_t user_id, std::uint64_t room_id);
bool hash_is_held(std::string_view hash, std::uint64_t user_id, std::uint64_t room_id);
// The one statement hash_is_held runs: each of its branches asks for the caller's key (the
// user or the room) and the digest together, by an index on both, so that its time does not
// depend on how many rows of others name the digest.
const std::string& hash_is_held_sql();

// Makes the index of every column the checks above compare (and, for the held check, of each
// branch's key with the digest), each where the database lacks it (a file made before the
// schema had them), in the connection's wording: CREATE INDEX IF NOT EXISTS, on a digest's 64
// bytes for MariaDB, which indexes a BLOB only by a prefix. Each check is then a lookup per
// column, however many rows there are. Throws sql_exception.
void create_file_reference_indexes(sql_connection* connection);

} // namespace tav
