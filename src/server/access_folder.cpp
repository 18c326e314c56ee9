#include "server/access_folder.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "crypto/base58.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace tav {
namespace {

bool is_blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// What could not be read and what the file system said. The name is escaped: anyone who may
// write in the folder chooses it.
exception unreadable(const boost::filesystem::path& what, const boost::system::error_code& why)
{
    return exception("Could not read " + log_escaped(what.string()) + " (" + why.message() + ")");
}

exception unreadable(const boost::filesystem::path& what, int error)
{
    return unreadable(what, boost::system::error_code(error, boost::system::system_category()));
}

// The whole content of the file, or a throw naming it: an unreadable file of bans is no empty
// one.
std::string read_whole(const boost::filesystem::path& file)
{
    // Non-blocking: should a pipe have taken the file's place since its status was read, its
    // open must not wait for a writer.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        throw unreadable(file, errno);
    struct closer
    {
        int descriptor;
        ~closer() { ::close(descriptor); }
    } const closing{descriptor};
    std::string content;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count > 0)
            content.append(chunk, static_cast<std::size_t>(count));
        else if (count == 0)
            return content;
        else if (errno != EINTR)
            throw unreadable(file, errno);
    }
}

} // namespace

std::shared_ptr<paths_component> require_paths(const std::shared_ptr<entity>& owner)
{
    auto paths = owner ? owner->find<paths_component>() : nullptr;
    if (!paths)
        throw exception("No paths component");
    return paths;
}

void for_each_access_line(const std::string& folder, const access_line_visitor& fn)
{
    namespace fs = boost::filesystem;
    boost::system::error_code error;
    for (fs::directory_iterator entry(folder, error), done;; entry.increment(error)) {
        if (error)
            throw unreadable(folder, error);
        if (entry == done)
            break;
        const fs::path& name = entry->path();
        // Followed through symbolic links: a link to a file counts, sub-folders do not. A link
        // that ends nowhere (a loop, a target gone or out of reach) hides a file of the list.
        const auto status = entry->status(error);
        if (error && status.type() == fs::file_not_found) {
            // Unless a link names nothing: an entry removed since the listing, its lines with it.
            boost::system::error_code own;
            if (!fs::is_symlink(entry->symlink_status(own)) || own) {
                error.clear();
                continue;
            }
        }
        if (error)
            throw unreadable(name, error);
        if (!fs::is_regular_file(status))
            continue;

        const std::string file = name.string();
        const std::string content = read_whole(name);
        std::string_view text = content;
        while (!text.empty() && is_blank(text.front()))
            text.remove_prefix(1);
        while (!text.empty() && is_blank(text.back()))
            text.remove_suffix(1);

        while (!text.empty()) {
            const auto end = text.find_first_of("\r\n");
            const auto line = text.substr(0, end);
            if (!line.empty())
                fn(line, file);
            if (end == std::string_view::npos)
                break;
            text.remove_prefix(end + 1);
        }
    }
}

std::optional<std::uint32_t> parse_ban_line(std::string_view line)
{
    unsigned long long number = 0;
    try {
        number = std::stoull(std::string(line), nullptr, 16);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }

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

void warn_skipped_line(std::string_view what, std::string_view line, const std::string& file)
{
    // Whatever the file holds, a NUL or a terminal's escape included, is shown, not acted on.
    std::string text = "Skipped the ";
    text.append(what).append(" line \"").append(log_escaped(line)).append("\" in ").append(log_escaped(file));
    log_message(log_level::warning, text);
}

} // namespace tav
