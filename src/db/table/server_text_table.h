// Texts that users post on the server, their attached files and the users they mention:
// ownership tests, removals, one text or a page of up to 16 texts of one owner with their
// files, the files of a text, and the mention rows of a text. Texts and files read here
// always carry the owner flag (only their owners read them). Each takes the caller's leased
// connection; most also have a form without one that leases its own for the call. A
// database failure throws sql_exception.
#pragma once

#include "db/table/posted_text.h"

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
class text_data;

inline constexpr std::uint64_t server_text_page_size = 16;

// A new text's row. Empty strings and a 0 user stay NULL; `text` is bound as a blob when
// `cipher_key` is set, and `signature` is kept only with a text.
struct server_text_values
{
    std::uint64_t created = 0;
    std::uint64_t nonce = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t user_id = 0;
    std::string_view cipher_key{};
    std::string_view cipher_text{};
    std::string_view text{};
    std::string_view signature{};
};

// A new attachment row of a text. The image columns are written only with an image hash;
// `name` is a blob when `cipher_key` is set.
struct server_text_file_values
{
    bool animation = false;
    std::uint64_t created = 0;
    std::uint64_t owner_id = 0;
    std::uint64_t text_id = 0;
    std::uint64_t user_id = 0;
    std::uint64_t size = 0;
    std::uint32_t height = 0;
    std::uint32_t width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string_view hash{};
    std::string_view cipher_key{};
    std::string_view image_hash{};
    std::string_view name{};
};

// The new text's id (0 when no row went in), then its mentions in list order (every entry
// present: callers refuse null ones first).
std::uint64_t server_text_insert(sql_connection* connection, const server_text_values& values,
                                 const std::vector<std::shared_ptr<mention_data>>& mentions);
std::uint64_t server_text_file_insert(sql_connection* connection, const server_text_file_values& values);
// The owner's text posted with the values' nonce, compared with the values and mentions a post
// would write (its `created` aside), as posted_text tells it; empty for none.
std::optional<posted_text> server_text_find_nonce(sql_connection* connection, const server_text_values& values,
                                                  const std::vector<std::shared_ptr<mention_data>>& mentions);
// Whether the attachment of the values' text at that place, in the order written, holds every
// column as server_text_file_insert would write the values (their `created` aside).
bool server_text_file_holds(sql_connection* connection, std::uint64_t index, const server_text_file_values& values);
// Stamps `modified`; with `replace_text` also sets text and signature (both NULL for an
// empty text; the text a blob when `blob`). Answers the rows changed.
std::uint32_t server_text_update(sql_connection* connection, std::uint64_t id, std::uint64_t modified,
                                 bool replace_text, std::string_view text, std::string_view signature, bool blob);
// The `hash` (or `image_hash`) of the owner's attachment of that text; empty for none.
std::string server_text_file_hash(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id,
                                  std::uint64_t text_id, bool image);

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

// The stored digests (file, then preview) of each attachment of the text, or of every text
// of the owner.
std::vector<std::string> server_text_file_get_hashes(sql_connection* connection, std::uint64_t text_id);
std::vector<std::string> server_text_file_get_owner_hashes(sql_connection* connection, std::uint64_t owner_id);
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
