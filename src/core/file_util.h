// File-system helpers for stored files, the cache purge and the folder set-up. Checks never
// throw (false or 0 on any error); changes log a failure at error level and answer false,
// except the folder operations, which let the file-system error escape. Stateless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <boost/filesystem/path.hpp>

namespace tav {

using path = boost::filesystem::path;

bool file_exists(const path& p);
bool folder_exists(const path& p);
std::uint64_t file_size(const path& p);
bool is_empty(const path& p);

// Sets `failed`, when given, when there was a file and it could not be removed.
bool remove_file(const path& p, bool* failed = nullptr);
bool rename_file(const path& from, const path& to);
bool copy_file(const path& from, const path& to);
// Copies, then removes the source; answers whether the copy succeeded.
bool move_file(const path& from, const path& to);
// Renames, or copies when renaming fails (across file systems); the source then remains.
bool rename_or_copy_file(const path& from, const path& to);
bool resize_file(const path& p, std::uint64_t size);
void clear_file(const path& p);

// These throw boost::filesystem::filesystem_error.
bool create_folders(const path& p);
bool create_folder(const path& p, const path& existing);
std::uint64_t remove_folder(const path& p);
// Replaces an existing folder `to` with `from`.
void move_path(const path& from, const path& to);

// Write whole files; a write that fails is logged at error level.
void write_file(const path& p, std::string_view data);
void write_file(const std::string& p, const void* data, std::size_t size);
// A file of exactly `size` bytes (sparse where the file system allows).
void create_file(const std::string& p, std::uint64_t size);
// The whole content; empty for a missing path, a folder or a file that cannot be read.
std::string read_file(const path& p);

// The text from its last '.' (with or without the dot), lower-cased; empty without a '.'.
std::string get_extension(std::string_view text, bool with_dot);
std::string get_extension(const char* text, bool with_dot);
std::string get_extension(const std::string& text, bool with_dot);
// The extension of the path's file name only.
std::string get_extension(const path& p, bool with_dot);
// Path form: the file name without its last extension. Text form: up to the first '.'.
// C-text form: up to the last '.'.
std::string get_stem(const path& p);
std::string get_stem(const std::string& text);
std::string get_stem(const char* text);

} // namespace tav
