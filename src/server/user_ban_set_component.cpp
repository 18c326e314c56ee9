/*
 * Parses the ban folder's lines into a local set, which start and update then swap in; an
 * exception from the read leaves before the swap.
 */
#include "server/user_ban_set_component.h"

#include "core/paths_component.h"
#include "server/access_folder.h"

#include <utility>

namespace tav {
namespace {

constexpr std::string_view ban_line = "ban";

} // namespace

void user_ban_set_component::start()
{
    replace(read());
}

void user_ban_set_component::update()
{
    replace(read());
}

user_ban_set_component::set_type user_ban_set_component::read() const
{
    set_type fresh;
    for_each_access_line(
        require_paths(get_entity())->ban_folder, ban_line, [&] { fresh.clear(); },
        [&](std::string_view line) {
            // A line that gives no id adds nothing, and the false returned tells the helper so.
            const auto id = parse_ban_line(line);
            if (id)
                fresh.insert(*id);
            return id.has_value();
        });
    return fresh;
}

void user_ban_set_component::replace(set_type fresh)
{
    swap(fresh);
}

} // namespace tav
