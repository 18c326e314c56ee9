// The server row (config, id 1) as a server record for clients, with the asking user's muted
// flag, the process's start time and the program's version. The start time comes from the
// config component of the process-wide owner entity. On the caller's leased connection, or
// pooled. Throws sqlite_exception when the database fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace tav {

class server_data;
class server_edit_request;
class sql_connection;

// With the user's muted flag toward the server; empty when there is no row 1.
std::shared_ptr<server_data> server_get(sql_connection* connection, std::uint64_t user_id);
std::shared_ptr<server_data> server_get(std::uint64_t user_id);

// Without user state: the muted flag is always clear.
std::shared_ptr<server_data> server_get(sql_connection* connection);
std::shared_ptr<server_data> server_get();

// The server edit's write of the one row: `modified`, then each field the request's mask
// names (an empty description, icon or image writes NULL; a picture's size is its byte
// length, whatever the request declared); answers the rows changed.
std::uint32_t server_update_edit(sql_connection* connection, const server_edit_request& edit, std::uint64_t modified);

// The stored pictures' digests, raw bytes: icon, then image; empty when unset or no row.
std::pair<std::string, std::string> server_get_picture_hashes(sql_connection* connection);

} // namespace tav
