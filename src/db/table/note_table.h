// Notes of users (note) and their attached files (note_file): ownership tests, whether a
// note or file is ciphered or social, one note with its files, a user's notes with their
// files, and note files. Notes are served only to their owners, so every file read here
// carries the owner flag. Each takes the caller's leased connection; the forms without one
// lease their own for the call. A database failure throws sql_exception.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class note_data;
class sql_connection;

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

bool note_file_is_owner(sql_connection* connection, std::uint64_t file_id, std::uint64_t user_id);
bool note_file_is_owner(std::uint64_t file_id, std::uint64_t user_id);
bool note_file_is_ciphered_or_social(sql_connection* connection, std::uint64_t file_id);
bool note_file_is_ciphered_or_social(std::uint64_t file_id);
// Empty when the file is not one of that note's.
std::shared_ptr<file_data> note_file_get(sql_connection* connection, std::uint64_t file_id, std::uint64_t note_id);
std::shared_ptr<file_data> note_file_get(std::uint64_t file_id, std::uint64_t note_id);
std::vector<std::shared_ptr<file_data>> note_file_get_files(sql_connection* connection, std::uint64_t note_id);
std::vector<std::shared_ptr<file_data>> note_file_get_files(std::uint64_t note_id);

} // namespace tav
