// The attachments of room texts (room_text_file) and the users mentioned in them
// (room_text_mention): an ownership test, the count, one attachment or all those with a
// hash, and the writing of a text's mentions. user_id is the reader: it decides the owner
// flags. An attachment of an anonymous text shows no author id. Each takes the caller's
// leased connection; the forms without one lease their own for the call (a list on that one
// lease). A database failure throws sql_exception.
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

// A new attachment row of a text. The image columns are written only with an image hash;
// `name` is a blob with a social_id.
struct room_text_file_values
{
    bool animation = false;
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t room_id = 0;
    std::uint64_t text_id = 0;
    std::uint64_t social_id = 0;
    std::uint64_t size = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string_view hash{};
    std::string_view image_hash{};
    std::string_view name{};
};

std::uint64_t room_text_file_insert(sql_connection* connection, const room_text_file_values& values);
// Whether the attachment of the values' text at that place, in the order written, holds every
// column as room_text_file_insert would write the values (their `created` aside).
bool room_text_file_holds(sql_connection* connection, std::uint64_t index, const room_text_file_values& values);
// The `hash` (or `image_hash`) of the attachment of that text in that room; empty for none.
std::string room_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                std::uint64_t room_id, bool image);

// The stored digests (file, then preview) of each attachment of the room's text.
std::vector<std::string> room_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id,
                                                   std::uint64_t room_id);
bool room_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool room_text_file_is_owner(std::uint64_t id, std::uint64_t owner_id);
std::uint32_t room_text_file_count(sql_connection* connection, std::uint64_t text_id);
std::uint32_t room_text_file_count(std::uint64_t text_id);
// Also an attachment whose hash is not stored yet (with an empty hash). Empty when the
// attachment is not of that text in that room.
std::shared_ptr<file_data> room_text_file_get(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                              std::uint64_t room_id, std::uint64_t user_id);
std::shared_ptr<file_data> room_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t room_id,
                                              std::uint64_t user_id);
// Only the attachments with a hash.
std::vector<std::shared_ptr<file_data>> room_text_file_get_files(sql_connection* connection, std::uint64_t text_id,
                                                                 std::uint64_t room_id, std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> room_text_file_get_files(std::uint64_t text_id, std::uint64_t room_id,
                                                                 std::uint64_t user_id);

std::uint32_t room_text_mention_remove(sql_connection* connection, std::uint64_t text_id);
std::uint32_t room_text_mention_remove(std::uint64_t text_id);
// The room, text and user must exist (foreign keys).
std::uint32_t room_text_mention_insert(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                       std::uint64_t user_id, std::uint32_t position);
// In list order; the number inserted. No transaction of its own.
std::uint32_t room_text_mention_insert_all(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                           const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t room_text_mention_insert_all(std::uint64_t room_id, std::uint64_t text_id,
                                           const std::vector<std::shared_ptr<mention_data>>& mentions);
// Removes the text's mentions, then inserts the list: the rows deleted plus those inserted.
// Atomic only inside the caller's transaction.
std::uint32_t room_text_mention_replace_all(sql_connection* connection, std::uint64_t room_id, std::uint64_t text_id,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t room_text_mention_replace_all(std::uint64_t room_id, std::uint64_t text_id,
                                            const std::vector<std::shared_ptr<mention_data>>& mentions);

} // namespace tav
