// Texts that users post on the server, their attached files and the users they mention:
// ownership tests, removals, one text or a page of up to 16 texts of one owner with their
// files, the files of a text, and the mention rows of a text. Texts and files read here
// always carry the owner flag (only their owners read them). Each takes the caller's leased
// connection; most also have a form without one that leases its own for the call. A
// database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class mention_data;
class sql_connection;
class text_data;

inline constexpr std::uint64_t server_text_page_size = 16;

bool server_text_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool server_text_is_owner(std::uint64_t id, std::uint64_t owner_id);
// Its files and mentions go with it.
std::uint32_t server_text_remove(sql_connection* connection, std::uint64_t id);
std::uint32_t server_text_remove(std::uint64_t id);
std::uint32_t server_text_remove_all(sql_connection* connection, std::uint64_t owner_id);
std::uint32_t server_text_remove_all(std::uint64_t owner_id);

// The owner's oldest text; the lowest of the owner's 16 highest ids below id. 0 for none.
std::uint64_t server_text_get_first_id(sql_connection* connection, std::uint64_t owner_id);
std::uint64_t server_text_get_older_bound(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);

// The text with its files; its owner_id is the text's optional second user (the `user_id`
// column), 0 when it has none. Empty when there is no such text.
std::shared_ptr<text_data> server_text_get(sql_connection* connection, std::uint64_t id);
std::shared_ptr<text_data> server_text_get(std::uint64_t id);
// At most 16 of the owner's texts below id, newest first, with their files; only the
// owner's oldest text carries `last`.
std::vector<std::shared_ptr<text_data>> server_text_get_older(sql_connection* connection, std::uint64_t id,
                                                              std::uint64_t owner_id);
std::vector<std::shared_ptr<text_data>> server_text_get_older(std::uint64_t id, std::uint64_t owner_id);

bool server_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool server_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id);
// Empty when the file is not one of that text's.
std::shared_ptr<file_data> server_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id);
std::shared_ptr<file_data> server_text_file_get(std::uint64_t id, std::uint64_t text_id);
std::vector<std::shared_ptr<file_data>> server_text_file_get_files(sql_connection* connection, std::uint64_t text_id);
std::vector<std::shared_ptr<file_data>> server_text_file_get_files(std::uint64_t text_id);

std::uint32_t server_text_mention_remove(sql_connection* connection, std::uint64_t text_id);
std::uint32_t server_text_mention_remove(std::uint64_t text_id);
std::uint32_t server_text_mention_insert(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                         std::uint64_t user_id, std::uint32_t position);
// One row per mention in list order; answers the number inserted. No transaction of its
// own: a failure leaves the rows before it unless the caller rolls back.
std::uint32_t server_text_mention_insert_all(sql_connection* connection, std::uint64_t text_id,
                                             std::uint64_t owner_id,
                                             const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t server_text_mention_insert_all(std::uint64_t text_id, std::uint64_t owner_id,
                                             const std::vector<std::shared_ptr<mention_data>>& mentions);
// Removes the text's mentions, then inserts the list; answers the number inserted.
std::uint32_t server_text_mention_replace_all(sql_connection* connection, std::uint64_t text_id,
                                              std::uint64_t owner_id,
                                              const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t server_text_mention_replace_all(std::uint64_t text_id, std::uint64_t owner_id,
                                              const std::vector<std::shared_ptr<mention_data>>& mentions);

} // namespace tav
