// The text files by which an operator names administrators (the admin folder: base-58 user
// hashes) and banned clients (the ban folder: global ids in hexadecimal). Every regular file
// directly in the folder counts, whatever its name; the content is trimmed of white space at
// both ends and cut into lines at every CR and LF, empty lines dropped, each line one entry.
// Whatever cannot be read (the folder missing or no folder, an entry whose status or content
// cannot be had, a link that names nothing) throws tav::exception naming it: a list read only
// in part would quietly drop administrators or bans. Runs on the main thread (start-up and the
// console's reload and restart).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

class entity;
class paths_component;

// The paths component found from the owner up; throws tav::exception when there is none.
std::shared_ptr<paths_component> require_paths(const std::shared_ptr<entity>& owner);

using access_line_visitor = std::function<void(std::string_view line, const std::string& file)>;

// Calls fn for every entry line of every regular file in the folder; throws as above, the
// lines of the files before the failure already seen.
void for_each_access_line(const std::string& folder, const access_line_visitor& fn);

// The global id a ban line names: read as an unsigned hexadecimal number the way strtoul
// does (leading blanks, a sign and "0x" allowed, reading stops at the first non-digit),
// then the low 32 bits byte-reversed, so "0a000000" is 10 and "1" is 16777216. Empty when
// the line starts without a digit or the number does not fit in 64 bits.
std::optional<std::uint32_t> parse_ban_line(std::string_view line);

// The raw user hash an admin line names (base-58 text); empty when the line holds any
// character outside the alphabet, a blank included.
std::optional<std::string> parse_admin_line(std::string_view line);

// Logs at warning level that a line was skipped, the line and the file name escaped.
void warn_skipped_line(std::string_view what, std::string_view line, const std::string& file);

} // namespace tav
