#include "server/user_ban_set_component.h"

#include "core/paths_component.h"
#include "server/access_folder.h"

namespace tav {
namespace {

constexpr std::string_view ban_line = "ban";

} // namespace

void user_ban_set_component::start()
{
    clear();
    const auto path = require_paths(get_entity())->ban_folder;
    for_each_access_line(path, [this](std::string_view line, const std::string& file) {
        if (const auto id = parse_ban_line(line))
            add(*id);
        else
            warn_skipped_line(ban_line, line, file);
    });
}

void user_ban_set_component::update()
{
    const auto path = require_paths(get_entity())->ban_folder;
    set_type previous = get();

    for_each_access_line(path, [&](std::string_view line, const std::string& file) {
        const auto id = parse_ban_line(line);
        if (!id)
            warn_skipped_line(ban_line, line, file);
        else if (contains(*id))
            previous.erase(*id);
        else
            add(*id);
    });

    for (const auto id : previous)
        remove(id);
}

} // namespace tav
