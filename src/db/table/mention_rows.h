// The mention writes that the text units share: one INSERT per mention, in list order, of a
// text of the shape "INSERT INTO <table>(<first>, <second>, user_id, position)
// VALUES(?,?,?,?)" (the first two are the room, conversation, text or owner ids that the
// table keys mentions by). No transaction of its own: a failing insert throws
// sql_exception and leaves the rows before it unless the caller rolls back.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tav {

class mention_data;
class sql_connection;

using mention_list = std::vector<std::shared_ptr<mention_data>>;

// Answers the rows inserted (1).
std::uint32_t mention_insert(sql_connection* connection, std::string_view sql, std::uint64_t first,
                             std::uint64_t second, std::uint64_t user_id, std::uint32_t position);
// Answers the sum of the inserts; an empty list runs nothing. Null entries are skipped.
std::uint32_t mention_insert_all(sql_connection* connection, std::string_view sql, std::uint64_t first,
                                 std::uint64_t second, const mention_list& mentions);
// Runs a delete keyed by the text id and answers the rows deleted.
std::uint32_t mention_remove(sql_connection* connection, std::string_view sql, std::uint64_t text_id);

} // namespace tav
