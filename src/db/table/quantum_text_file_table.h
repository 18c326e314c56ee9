// The attachments of quantum texts (quantum_text_file) and the users mentioned in them
// (quantum_text_mention): an ownership test, the count, one attachment or all of a text,
// the stored-file hashes of every attachment, and the writing of a text's mentions. Every
// attachment read carries the conversation's id as its social_id; user_id is the reader and
// decides the owner flags. Each takes the caller's leased connection; the forms without one
// lease their own for the call (a list on that one lease). A database failure throws
// sql_exception.
#pragma once

#include "db/sql_row.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class mention_data;
class sql_connection;

// A new attachment row of a quantum text. The image columns are written only with an image hash.
struct quantum_text_file_values
{
    bool animation = false;
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t quantum_id = 0;
    std::uint64_t text_id = 0;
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

std::uint64_t quantum_text_file_insert(sql_connection* connection, const quantum_text_file_values& values);
// Whether the attachment of the values' text at that place, in the order written, holds every
// column as quantum_text_file_insert would write the values (their `created` aside).
bool quantum_text_file_holds(sql_connection* connection, std::uint64_t index, const quantum_text_file_values& values);
// The `hash` (or `image_hash`) of the attachment of that text in that conversation; empty
// for none.
std::string quantum_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t text_id,
                                   std::uint64_t quantum_id, bool image);
// The stored digests (file, then preview) of the attachments of one text of the
// conversation, or of all its texts when `text_id` is 0.
std::vector<std::string> quantum_text_file_get_hashes(sql_connection* connection, std::uint64_t quantum_id,
                                                      std::uint64_t text_id);

bool quantum_text_file_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t quantum_id,
                                std::uint64_t owner_id);
bool quantum_text_file_is_owner(std::uint64_t id, std::uint64_t quantum_id, std::uint64_t owner_id);
std::uint32_t quantum_text_file_count(sql_connection* connection, std::uint64_t text_id);
std::uint32_t quantum_text_file_count(std::uint64_t text_id);
// Empty when the attachment is not of that text in that conversation.
std::shared_ptr<file_data> quantum_text_file_get(sql_connection* connection, std::uint64_t id,
                                                 std::uint64_t text_id, std::uint64_t quantum_id,
                                                 std::uint64_t user_id);
std::shared_ptr<file_data> quantum_text_file_get(std::uint64_t id, std::uint64_t text_id, std::uint64_t quantum_id,
                                                 std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> quantum_text_file_get_files(sql_connection* connection,
                                                                    std::uint64_t text_id, std::uint64_t quantum_id,
                                                                    std::uint64_t user_id);
std::vector<std::shared_ptr<file_data>> quantum_text_file_get_files(std::uint64_t text_id, std::uint64_t quantum_id,
                                                                    std::uint64_t user_id);
// The stored digests (file, then preview) of the attachments of every conversation.
std::vector<std::string> quantum_text_file_get_hashes(sql_connection* connection);
std::vector<std::string> quantum_text_file_get_hashes();

// The text's mentions, whatever conversation they were stored with.
std::uint32_t quantum_text_mention_remove(sql_connection* connection, std::uint64_t text_id);
std::uint32_t quantum_text_mention_remove(std::uint64_t text_id);
// The conversation, text and user must exist (foreign keys).
std::uint32_t quantum_text_mention_insert(sql_connection* connection, std::uint64_t quantum_id,
                                          std::uint64_t text_id, std::uint64_t user_id, std::uint32_t position);
// In list order; the number inserted. No transaction of its own.
std::uint32_t quantum_text_mention_insert_all(sql_connection* connection, std::uint64_t quantum_id,
                                              std::uint64_t text_id,
                                              const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t quantum_text_mention_insert_all(std::uint64_t quantum_id, std::uint64_t text_id,
                                              const std::vector<std::shared_ptr<mention_data>>& mentions);
// Removes the text's mentions, then inserts the list: the rows deleted plus those inserted.
// Atomic only inside the caller's transaction.
std::uint32_t quantum_text_mention_replace_all(sql_connection* connection, std::uint64_t quantum_id,
                                               std::uint64_t text_id,
                                               const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint32_t quantum_text_mention_replace_all(std::uint64_t quantum_id, std::uint64_t text_id,
                                               const std::vector<std::shared_ptr<mention_data>>& mentions);

} // namespace tav
