// The attachments of direct texts (user_text_file) and the users mentioned in them
// (user_text_mention). Like the texts, both are kept per copy of a conversation: owner_id
// is whose copy, user_id the other participant (in a mention, the mentioned user). Files
// read here always carry the owner flag and the owner passed in. Each takes the caller's
// leased connection; all but the single mention insert also have a form without one that
// leases its own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class file_data;
class mention_data;
class sql_connection;
class sql_row;

// One participant's new attachment row of a text. `partner_id` (the other copy's row) is
// written only when not 0, `cipher_key` only when set (and then `name` is a blob), the image
// columns only with `image`.
struct user_text_file_values
{
    bool animation = false;
    std::uint64_t created = 0;
    std::uint64_t partner_id = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t text_id = 0;
    std::uint64_t user_id = 0;
    std::uint64_t size = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    bool image = false;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string_view hash{};
    std::string_view cipher_key{};
    std::string_view image_hash{};
    std::string_view name{};
};
// The new row's id; 0 when no row went in.
std::uint64_t user_text_file_insert(sql_connection* connection, const user_text_file_values& values);
// Whether the sender's attachment of `sent`'s text at that place, in the order written, holds
// every column as user_text_file_insert would write `sent`, and, while the other copy's row of
// it is kept, that row every column of `received` (their `created` and text ids aside).
bool user_text_file_holds(sql_connection* connection, std::uint64_t index, const user_text_file_values& sent,
                          const user_text_file_values& received);
// Links the row to its partner in the other copy; answers the rows changed.
std::uint32_t user_text_file_set_partner(sql_connection* connection, std::uint64_t id, std::uint64_t partner_id);
// The `hash` (or `image_hash`) of the owner's attachment of that text in the conversation with
// that user; empty for none.
std::string user_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                std::uint64_t text_id, std::uint64_t user_id, bool image);
// The stored digests (file, then preview) of each attachment of the text, or of one copy of
// a conversation.
std::vector<std::string> user_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id);
std::vector<std::string> user_text_file_get_conversation_hashes(sql_connection* connection, std::uint64_t owner_id,
                                                                std::uint64_t user_id);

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
