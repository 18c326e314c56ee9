#include "server/access_folder.h"

#include "core/entity.h"
#include "core/exception.h"
#include "core/file_util.h"
#include "core/log.h"
#include "core/paths_component.h"
#include "crypto/base58.h"

#include <boost/filesystem/directory.hpp>
#include <boost/filesystem/operations.hpp>

#include <cctype>
#include <stdexcept>

namespace tav {
namespace {

bool is_blank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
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
    for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
        // status() follows symbolic links: a link to a file counts, sub-folders do not.
        if (!boost::filesystem::is_regular_file(entry.status()))
            continue;

        const std::string file = entry.path().string();
        const std::string content = read_file(entry.path());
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
    std::string text = "Skipped the ";
    text.append(what).append(" line \"").append(line).append("\" in ").append(file);
    log_message(log_level::warning, text);
}

} // namespace tav
