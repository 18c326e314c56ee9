// Whether any row still names a stored file: the check made before a stored file is
// deleted. A stored file is deleted only when both checks answer false. Each check has a
// form on the caller's leased connection and a pooled form that leases its own. A database
// failure (prepare, bind or step) throws sqlite_exception rather than answering false, so
// that no file in use is deleted because of an error.
#pragma once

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

} // namespace tav
