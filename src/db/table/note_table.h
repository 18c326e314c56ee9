// Notes of users (note) and their attached files (note_file): ownership tests, whether a
// note or file is ciphered or social, one note with its files, a user's notes with their
// files, and note files. Notes are served only to their owners, so every file read here
// carries the owner flag. Each takes the caller's leased connection; the forms without one
// lease their own for the call. A database failure throws sql_exception.
#pragma once

#include "db/table/posted_text.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tav {

class file_data;
class note_add_file_request;
class note_add_request;
class note_data;
class note_edit_request;
class sql_connection;
class sql_row;

bool note_is_owner(sql_connection* connection, std::uint64_t note_id, std::uint64_t user_id);
bool note_is_owner(std::uint64_t note_id, std::uint64_t user_id);
// The note exists and has a cipher_text or a social_id.
bool note_is_ciphered_or_social(sql_connection* connection, std::uint64_t note_id);
bool note_is_ciphered_or_social(std::uint64_t note_id);
// With its files; empty when there is no such note.
std::shared_ptr<note_data> note_get(sql_connection* connection, std::uint64_t note_id);
std::shared_ptr<note_data> note_get(std::uint64_t note_id);
// The owner's notes by ascending id, each with its files.
std::vector<std::shared_ptr<note_data>> note_get_notes(sql_connection* connection, std::uint64_t owner_id);
std::vector<std::shared_ptr<note_data>> note_get_notes(std::uint64_t owner_id);

// The owner's note made from a request with that timestamp (its nonce), and whether it is
// this request's note: every column as note_insert would write it. Empty when there is none.
std::optional<posted_row> note_find_nonce(sql_connection* connection, const note_add_request& add,
                                          std::uint64_t owner_id, bool with_image);
// Inserts the note of a create request: the columns that are always written, then each
// optional one the request fills, texts as bytes when it is encrypted; the image columns only
// with `with_image`. Answers the new id.
std::uint64_t note_insert(sql_connection* connection, const note_add_request& add, std::uint64_t owner_id,
                          std::uint64_t created, bool with_image);
// The edit's write: `modified`, then each field the mask names (empty texts, rank 0 and social
// id 0 as NULL; the name written as sent); texts as bytes when `encrypted`. Answers the rows
// changed.
std::uint32_t note_update_edit(sql_connection* connection, const note_edit_request& edit, bool encrypted,
                               std::uint64_t modified);
// The stored image's digest, raw bytes; empty when none or no note.
std::string note_image_hash(sql_connection* connection, std::uint64_t note_id);
// The stored digests the note's removal may free: its picture, its files and their previews.
std::vector<std::string> note_digests(sql_connection* connection, std::uint64_t note_id);
// With its file rows (the schema cascades); answers the rows changed.
std::uint32_t note_remove(sql_connection* connection, std::uint64_t note_id);

bool note_file_is_owner(sql_connection* connection, std::uint64_t file_id, std::uint64_t user_id);
bool note_file_is_owner(std::uint64_t file_id, std::uint64_t user_id);
bool note_file_is_ciphered_or_social(sql_connection* connection, std::uint64_t file_id);
bool note_file_is_ciphered_or_social(std::uint64_t file_id);
// Empty when the file is not one of that note's.
std::shared_ptr<file_data> note_file_get(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id);
std::shared_ptr<file_data> note_file_get(std::uint64_t file_id, std::uint64_t note_id);
std::vector<std::shared_ptr<file_data>> note_file_get_files(sql_connection* connection, std::uint64_t note_id);
std::vector<std::shared_ptr<file_data>> note_file_get_files(std::uint64_t note_id);

// What the owner's notes with their files weigh in the notes overview, as the sum of their
// records' packed bounds (each text's and list's header at its widest). Read from the totals
// the schema keeps per owner as each note or file row changes, by key: no note is read. A
// total below 0, which only a drift of the table can give, throws tav::exception.
std::uint64_t note_weigh(sql_connection* connection, std::uint64_t owner_id);
// What the row of that upload adds to it at most.
std::uint64_t note_file_weight(const note_add_file_request& file);

// How many files the note has.
std::uint64_t note_file_count(sql_connection* connection, std::uint64_t note_id);
// The file of the upload's note that the owner uploaded with its nonce, and whether it is this
// upload's file: every column as note_file_insert would write it. Empty when there is none.
std::optional<posted_row> note_file_find_nonce(sql_connection* connection, const note_add_file_request& file,
                                               std::uint64_t owner_id);
// Inserts the row of an accepted upload; the preview columns only with a preview. Answers the
// new id; throws on the (nonce, owner, note) key.
std::uint64_t note_file_insert(sql_connection* connection, const note_add_file_request& file,
                               std::uint64_t owner_id, std::uint64_t created);
// The stored digests (file, then preview) of the file when it is one of that note's; empty
// otherwise.
std::vector<std::string> note_file_hashes(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id);
// One column of that: the stored file's or the preview's digest, raw bytes.
std::string note_file_hash(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id, bool preview);
std::uint32_t note_file_remove(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id);

} // namespace tav
