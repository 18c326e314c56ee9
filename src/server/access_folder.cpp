#include "server/access_folder.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "core/test_hook.h"
#include "crypto/base58.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

test_hook<> listing_hook;
test_hook<std::size_t> read_hook;

// The start of a skipped line that its warning shows; the rest is told by its length.
constexpr std::size_t shown_line_bytes = 32;
constexpr std::size_t read_chunk_bytes = 64 * 1024;

bool is_blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// What could not be read and what the file system said. The name is escaped: anyone who may
// write in the folder chooses it.
exception unreadable(const std::string& what, int error)
{
    return exception("Could not read " + log_escaped(what) + " (" + std::system_category().message(error) + ")");
}

// The open folder, closed with it.
class open_folder
{
public:
    // Follows a link that names the folder, as any other path is followed.
    explicit open_folder(const std::string& path)
    {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor < 0)
            throw unreadable(path, errno);
        folder_ = ::fdopendir(descriptor);
        if (!folder_) {
            const int error = errno;
            ::close(descriptor);
            throw unreadable(path, error);
        }
    }
    open_folder(const open_folder&) = delete;
    open_folder& operator=(const open_folder&) = delete;
    ~open_folder() { ::closedir(folder_); }

    // What the entries are looked up and opened through.
    int descriptor() const { return ::dirfd(folder_); }

    // The names of the entries, "." and ".." left out.
    std::vector<std::string> names(const std::string& path) const
    {
        std::vector<std::string> found;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(folder_);
            if (!entry) {
                if (errno != 0)
                    throw unreadable(path, errno);
                return found;
            }
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                found.emplace_back(name);
        }
    }

    // Whether the path still names the folder opened. One removed since cannot be named, and
    // its number is not given to another while it is held open.
    bool in_place(const std::string& path) const
    {
        struct stat opened {};
        struct stat named {};
        if (::fstat(descriptor(), &opened) != 0)
            throw unreadable(path, errno);
        if (::stat(path.c_str(), &named) != 0) {
            const int error = errno;
            // Gone, or something else in its place: the read again says what.
            if (error == ENOENT || error == ENOTDIR)
                return false;
            throw unreadable(path, error);
        }
        return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
    }

private:
    DIR* folder_ = nullptr;
};

// An open file, closed with it.
struct open_file
{
    explicit open_file(int descriptor) : descriptor(descriptor) {}
    open_file(const open_file&) = delete;
    open_file& operator=(const open_file&) = delete;
    ~open_file() { ::close(descriptor); }

    int descriptor;
};

// What the file system says of a path that leads nowhere.
bool names_nothing(int error)
{
    return error == ENOENT || error == ENOTDIR;
}

// The entry, whose path led nowhere, is a link still in the folder: one that names nothing.
// Otherwise it was removed since the listing: the folder changed while it was read.
bool is_link(int folder, const std::string& name)
{
    struct stat own {};
    return ::fstatat(folder, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

// Where the content ends once its trailing white space is cut: the offset just past its last
// byte that is not blank, 0 for a file of blanks alone. Read backwards from the end, so a
// file's usual few blanks cost one read.
off_t content_end(int file, off_t size, const std::string& path)
{
    std::vector<char> chunk(read_chunk_bytes);
    while (size > 0) {
        const auto want = std::min<off_t>(size, static_cast<off_t>(chunk.size()));
        const off_t at = size - want;
        const ssize_t count = ::pread(file, chunk.data(), static_cast<std::size_t>(want), at);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw unreadable(path, errno);
        }
        for (auto i = count; i > 0; --i)
            if (!is_blank(chunk[static_cast<std::size_t>(i - 1)]))
                return at + i;
        size = at;
    }
    return 0;
}

// Where the first CR or LF of the bytes lies; npos when there is none.
std::size_t line_end(std::string_view bytes)
{
    const auto* feed = static_cast<const char*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t before = feed ? static_cast<std::size_t>(feed - bytes.data()) : bytes.size();
    if (const auto* carriage = static_cast<const char*>(std::memchr(bytes.data(), '\r', before)))
        return static_cast<std::size_t>(carriage - bytes.data());
    return feed ? before : std::string_view::npos;
}

// What one folder read skipped, the lines that name no entry and the links that name nothing:
// of each the first few told one by one, the rest counted in one line at the end, so that a
// folder of many files, each with a bad line, writes no more than a file of many bad lines
// does, and a folder of many dangling links no more than a few lines. Held until the read is
// kept (finish): a read given up for another tells nothing, so a folder read four times (a
// link that names nothing is read again) says what it skipped once.
class skipped_entries
{
public:
    skipped_entries(std::string_view what, const std::string& folder) : what_(what), folder_(folder) {}

    // The line's first bytes and its whole length.
    void skip(const std::string& file, std::string_view line, std::uint64_t length)
    {
        if (++count_ > max_skipped_line_warnings)
            return;
        // Whatever the file holds, a NUL or a terminal's escape included, is shown, not acted on.
        std::string text = "Skipped the " + std::string(what_) + " line \"" +
                           log_escaped(line.substr(0, shown_line_bytes)) + "\"";
        if (length > shown_line_bytes)
            text += " (" + std::to_string(length) + " bytes, the first " + std::to_string(shown_line_bytes) +
                    " shown)";
        told_.push_back(text + " in " + log_escaped(file));
    }

    // A link in the folder that names nothing: its target gone, or never there. It hid no
    // list the read could have had, so the read goes on without it.
    void skip_link(const std::string& link)
    {
        if (++links_ > max_skipped_line_warnings)
            return;
        told_.push_back("Skipped " + log_escaped(link) + ", a link that names nothing");
    }

    // The read is kept: what it skipped is told, the count of the skipped lines and links not
    // told one by one last.
    void finish()
    {
        for (const auto& text : told_)
            log_message(log_level::warning, text);
        if (count_ > max_skipped_line_warnings)
            log_message(log_level::warning, "Skipped " + std::to_string(count_ - max_skipped_line_warnings) +
                                                " more " + std::string(what_) + " lines in " + log_escaped(folder_));
        if (links_ > max_skipped_line_warnings)
            log_message(log_level::warning, "Skipped " + std::to_string(links_ - max_skipped_line_warnings) +
                                                " more links that name nothing in " + log_escaped(folder_));
    }

private:
    std::string_view what_;
    const std::string& folder_;
    std::uint64_t count_ = 0;
    std::uint64_t links_ = 0;
    // At most max_skipped_line_warnings of each kind.
    std::vector<std::string> told_;
};

// Cuts a file's content, given piece by piece from its first byte to content_end, into lines
// and hands each to the visitor, holding no more of a line than an entry can be.
class line_cutter
{
public:
    line_cutter(std::string file, const access_line_visitor& fn, skipped_entries& skipped)
        : file_(std::move(file)), fn_(fn), skipped_(skipped)
    {
    }

    void feed(std::string_view bytes)
    {
        if (!begun_) {
            // The content's leading white space, line ends included, is no line.
            const auto text = std::find_if_not(bytes.begin(), bytes.end(), is_blank);
            bytes.remove_prefix(static_cast<std::size_t>(text - bytes.begin()));
            begun_ = !bytes.empty();
        }
        while (!bytes.empty()) {
            const auto end = line_end(bytes);
            const auto part = bytes.substr(0, end);
            length_ += part.size();
            line_.append(part.substr(0, max_access_line_bytes - line_.size()));
            if (end == std::string_view::npos)
                return;
            take();
            bytes.remove_prefix(end + 1);
        }
    }

    // At the end of the content: its last line.
    void finish() { take(); }

private:
    void take()
    {
        if (length_ == 0)
            return;
        if (length_ > max_access_line_bytes || !fn_(line_))
            skipped_.skip(file_, line_, length_);
        line_.clear();
        length_ = 0;
    }

    std::string file_;
    const access_line_visitor& fn_;
    skipped_entries& skipped_;
    // Past the content's leading white space.
    bool begun_ = false;
    // The line's first bytes, up to the longest entry, and its whole length.
    std::string line_;
    std::uint64_t length_ = 0;
};

// Hands the lines of the open file, of the size given, to the visitor; a throw names the file.
void read_lines(int file, off_t size, const std::string& path, const access_line_visitor& fn, skipped_entries& skipped)
{
    // A file written meanwhile is read as far as its content reached when the read began.
    auto left = static_cast<std::uint64_t>(content_end(file, size, path));
    line_cutter lines(path, fn, skipped);
    std::vector<char> chunk(read_chunk_bytes);
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
        const ssize_t count = ::read(file, chunk.data(), want);
        if (count > 0) {
            lines.feed({chunk.data(), static_cast<std::size_t>(count)});
            left -= static_cast<std::uint64_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            throw unreadable(path, errno);
        }
    }
    lines.finish();
}

// What an entry named when it was read, by its device and number: the file read through it, or
// what was passed over (a sub-folder); or nothing (a link skipped as naming nothing).
struct entry_read
{
    const std::string* name;
    bool named_nothing;
    dev_t device;
    ino_t number;
};

// Whether every entry still names what it named when it was read: a link may lead into a
// folder replaced meanwhile (a link to it moved, `cur -> vA` renamed over by `cur -> vB`), and
// files read on either side of that make a list of both versions, as does a link skipped as
// naming nothing, or passed over as a sub-folder, that the new version gives a file. Looked at
// twice, one pass after the other: entries looked up one at a time could each match only
// because a replacement landed between two of the lookups, and the second pass would see it.
// What named something is compared as the folder is, so anything that names nothing now counts
// as changed.
bool entries_in_place(int folder, const std::string& prefix, const std::vector<entry_read>& entries)
{
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& entry : entries) {
            struct stat named {};
            if (::fstatat(folder, entry.name->c_str(), &named, 0) != 0) {
                const int error = errno;
                if (!names_nothing(error))
                    throw unreadable(prefix + *entry.name, error);
                if (!entry.named_nothing)
                    return false;
                continue;
            }
            if (entry.named_nothing || named.st_dev != entry.device || named.st_ino != entry.number)
                return false;
        }
    return true;
}

// One read of the folder: false when an entry listed was gone when looked at, or the path
// names another folder or none by the end, or an entry another file than the one read. A folder
// replaced in the usual way (the new one renamed in, the old one deleted) or through a link
// moved to another is then gone in part from what was opened, so what fn was given may be part
// of a list. So is a link that names nothing, unless this is the last read: the folder it leads
// into may be between the two renames of its own swap. A missing folder may be in the same gap
// (between the two renames, or an `rm -rf` and the move of the new one): read again too, but on
// the last read.
bool read_folder(const std::string& folder, std::string_view what, const access_line_visitor& fn, bool last)
{
    if (!last && ::access(folder.c_str(), F_OK) != 0 && errno == ENOENT)
        return false;
    const open_folder opened(folder);
    const int at = opened.descriptor();
    auto names = opened.names(folder);
    // In the order of their names, not the file system's: each read tells the same skipped lines.
    std::sort(names.begin(), names.end());
    listing_hook.run();
    const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
    skipped_entries skipped(what, folder);
    std::vector<entry_read> seen;
    for (const auto& name : names) {
        const std::string path = prefix + name;
        // An entry whose path led nowhere: on the last read a link that names nothing, skipped
        // and told; false when the read is to be given up. Anything else that leads nowhere
        // throws: a loop or a folder out of reach may hide a file of the list.
        const auto skipped_link = [&](int error) {
            if (!names_nothing(error))
                throw unreadable(path, error);
            if (!last || !is_link(at, name))
                return false;
            skipped.skip_link(path);
            seen.push_back({&name, true, 0, 0});
            return true;
        };
        // Followed through symbolic links: a link to a file counts, sub-folders do not.
        struct stat status {};
        if (::fstatat(at, name.c_str(), &status, 0) != 0) {
            if (!skipped_link(errno))
                return false;
            continue;
        }
        if (!S_ISREG(status.st_mode)) {
            seen.push_back({&name, false, status.st_dev, status.st_ino});
            continue;
        }
        // Non-blocking: should a pipe have taken the file's place since its status was read,
        // its open must not wait for a writer.
        const int descriptor = ::openat(at, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            if (!skipped_link(errno))
                return false;
            continue;
        }
        const open_file file{descriptor};
        // What was opened is what is read, whatever took the name since its status was read.
        if (::fstat(file.descriptor, &status) != 0)
            throw unreadable(path, errno);
        if (S_ISREG(status.st_mode))
            read_lines(file.descriptor, status.st_size, path, fn, skipped);
        seen.push_back({&name, false, status.st_dev, status.st_ino});
    }
    // A folder replaced before it was listed (its entries deleted before they were listed)
    // shows only here: the folder read is no longer the one in place.
    if (!entries_in_place(at, prefix, seen) || !opened.in_place(folder))
        return false;
    skipped.finish();
    return true;
}

} // namespace

std::shared_ptr<paths_component> require_paths(const std::shared_ptr<entity>& owner)
{
    auto paths = owner ? owner->find<paths_component>() : nullptr;
    if (!paths)
        throw exception("No paths component");
    return paths;
}

void for_each_access_line(const std::string& folder, std::string_view what, const std::function<void()>& begin,
                          const access_line_visitor& fn)
{
    for (std::size_t reads = 1;; ++reads) {
        read_hook.run(reads);
        begin();
        if (read_folder(folder, what, fn, reads == max_access_folder_reads))
            return;
        if (reads == max_access_folder_reads)
            throw exception("Could not read " + log_escaped(folder) + " (it changed while it was read, " +
                            std::to_string(reads) + " reads in a row)");
        // Spread out, so that a swap's gap (a folder renamed away before the new one is renamed
        // in, or deleted before a link moves) is outlasted rather than read into again.
        std::this_thread::sleep_for(access_folder_read_pause * (1 << (reads - 1)));
    }
}

std::optional<std::uint32_t> parse_ban_line(std::string_view line)
{
    // strtoull itself rather than stoull: a file of junk is many lines that name nothing, and
    // an exception for each would cost a reload seconds.
    const std::string text(line);
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 16);
    if (end == text.c_str() || errno == ERANGE)
        return std::nullopt;

    // The line shows the id's bytes in memory order, least significant first.
    const auto low = static_cast<std::uint32_t>(number);
    return ((low & 0x000000ffu) << 24) | ((low & 0x0000ff00u) << 8) | ((low & 0x00ff0000u) >> 8) |
           ((low & 0xff000000u) >> 24);
}

std::optional<std::string> parse_admin_line(std::string_view line)
{
    std::string hash = base58_decode(line);
    if (hash.empty())
        return std::nullopt;
    return hash;
}

void set_access_listing_hook(std::function<void()> hook)
{
    listing_hook.set(std::move(hook));
}

void set_access_read_hook(std::function<void(std::size_t read)> hook)
{
    read_hook.set(std::move(hook));
}

} // namespace tav
