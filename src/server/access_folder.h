// The text files by which an operator names administrators (the admin folder: base-58 user
// hashes) and banned clients (the ban folder: global ids in hexadecimal). Every regular file
// directly in the folder counts, whatever its name; the content is trimmed of white space at
// both ends and cut into lines at every CR and LF, empty lines dropped, each line one entry.
// A line that names no entry is skipped with a warning, and so is a line longer than any
// entry, which is never held whole: an enormous or binary file costs its reading, not its size
// in memory or in the log. A link that names nothing (its target gone) hides no list: one
// that still names nothing on the last read is skipped with a warning naming it, bounded as the
// lines' are (the folder it leads into may be in a swap's gap: see below). Anything else that cannot be
// read (the folder missing or no folder, an entry whose status or content cannot be had, a
// link that ends in a loop) throws tav::exception naming it: a list read only in part would
// quietly drop administrators or bans. One read sees one folder: it is opened once, and its
// entries are listed, checked and opened through it. A folder replaced or removed while it is
// read (an entry listed gone by the time it is looked at, or the path naming another folder or
// none by the end) may have been read only in part, and files read through links into a folder
// replaced meanwhile (an entry naming by the end another file than the one read, or any file
// where it named nothing or a sub-folder) may be of two versions, so it is read again, and so is one with a link that names nothing: up to
// max_access_folder_reads times in all, a pause growing before each; then the read throws, or
// skips the links that name nothing.
// Runs on the main thread (start-up and the console's reload and restart).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tav {

class entity;
class paths_component;

// The longest line read as an entry: a user hash is 88 characters of base 58, and an id with
// a remark fits many times over.
constexpr std::size_t max_access_line_bytes = 1024;
// The skipped lines of one read of a folder told one by one, whichever files they are in, and
// as many of its links that name nothing; the rest are counted in one line each at the end of
// the read.
constexpr std::size_t max_skipped_line_warnings = 5;
// The reads of a folder that is replaced while it is read before the read gives up: a folder
// swapped into place once is read whole on the next read; one replaced again and again is
// never read whole.
constexpr std::size_t max_access_folder_reads = 4;
// The pause before the second read, doubled before each read after it: the reads span a second
// and more, longer than a swap's gap of half a second.
constexpr std::chrono::milliseconds access_folder_read_pause{150};

// The paths component found from the owner up; throws tav::exception when there is none.
std::shared_ptr<paths_component> require_paths(const std::shared_ptr<entity>& owner);

// Whether the line names an entry (and takes it).
using access_line_visitor = std::function<bool(std::string_view line)>;

// Calls fn for every entry line of every regular file in the folder, the files in the order of
// their names; a line fn refuses is skipped with a warning that calls it a `what` line. begin
// runs before each read of the folder, the first and any again: what fn took from a read given
// up is to be dropped there. Throws as above, the lines of the files before the failure
// already seen.
void for_each_access_line(const std::string& folder, std::string_view what, const std::function<void()>& begin,
                          const access_line_visitor& fn);

// The global id a ban line names: read as an unsigned hexadecimal number the way strtoul
// does (leading blanks, a sign and "0x" allowed, reading stops at the first non-digit),
// then the low 32 bits byte-reversed, so "0a000000" is 10 and "1" is 16777216. Empty when
// the line starts without a digit or the number does not fit in 64 bits.
std::optional<std::uint32_t> parse_ban_line(std::string_view line);

// The raw user hash an admin line names (base-58 text); empty when the line holds any
// character outside the alphabet, a blank included.
std::optional<std::string> parse_admin_line(std::string_view line);

// Runs, when set, in each read once the folder is listed and before its entries are looked
// at: lets a test swap the folder between the two. An empty hook removes it. Any thread.
void set_access_listing_hook(std::function<void()> hook);
// Runs, when set, as each read of a folder begins, before it looks for the folder, with the
// read's number from 1: lets a test take a step of a swap between two reads. An empty hook
// removes it. Any thread.
void set_access_read_hook(std::function<void(std::size_t read)> hook);

} // namespace tav
