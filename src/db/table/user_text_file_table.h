// The attachments of direct texts (user_text_file) and the users mentioned in them
// (user_text_mention). Like the texts, both are kept per copy of a conversation: owner_id
// is whose copy, user_id the other participant (in a mention, the mentioned user). Files
// read here always carry the owner flag and the owner passed in. Each takes the caller's
// leased connection; all but the single mention insert also have a form without one that
// leases its own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class mention_data;
class sql_connection;

bool user_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool user_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id);
std::uint32_t user_text_file_count(sql_connection* connection, std::uint64_t text_id);
std::uint32_t user_text_file_count(std::uint64_t text_id);
// Empty unless id, text, owner and user all match.
std::shared_ptr<file_data> user_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                              std::uint64_t owner_id, std::uint64_t user_id);
std::shared_ptr<file_data> user_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t owner_id,
                                              std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> user_text_file_get_files(sql_connection* connection, std::uint64_t text_id,
                                                                 std::uint64_t owner_id, std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> user_text_file_get_files(std::uint64_t text_id, std::uint64_t owner_id,
                                                                 std::uint64_t user_id);

std::uint32_t user_text_mention_remove(sql_connection* connection, std::uint64_t text_id);
std::uint32_t user_text_mention_remove(std::uint64_t text_id);
std::uint32_t user_text_mention_insert(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                       std::uint64_t user_id, std::uint32_t position);
// In list order; the number inserted. No transaction of its own.
std::uint32_t user_text_mention_insert_all(sql_connection* connection, std::uint64_t text_id, std::uint64_t owner_id,
                                           const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t user_text_mention_insert_all(std::uint64_t text_id, std::uint64_t owner_id,
                                           const std::vector<std::shared_ptr<mention_data>>& mentions);
// Removes the text's mentions, then inserts the list; answers the number inserted.
std::uint32_t user_text_mention_replace_all(sql_connection* connection, std::uint64_t text_id,
                                            std::uint64_t owner_id,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t user_text_mention_replace_all(std::uint64_t text_id, std::uint64_t owner_id,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions);

} // namespace tav
