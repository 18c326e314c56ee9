#include "command/user/user_access_list_command.h"

#include "command/user/user_access_reload.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "db/table/user_blacklist_table.h"
#include "db/table/user_whitelist_table.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"
#include "server/user_whitelist_component.h"

namespace tav::access_list {

namespace {

std::shared_ptr<user_list_component> set_of(const command_call& call, user_access_list list)
{
    const auto& from = call.user() ? call.user() : global_entity;
    if (!from)
        return nullptr;
    if (list == user_access_list::blacklist)
        return from->find<user_blacklist_component>();
    return from->find<user_whitelist_component>();
}

} // namespace

bool write(sql_connection& connection, user_access_list list, bool adds, const std::string& hash)
{
    if (list == user_access_list::blacklist)
        return adds ? user_blacklist_add(&connection, hash) != 0 : user_blacklist_remove(&connection, hash) != 0;
    return adds ? user_whitelist_add(&connection, hash) != 0 : user_whitelist_remove(&connection, hash) != 0;
}

void follow(const command_call& call, user_access_list list, bool adds, const std::string& hash)
{
    if (const auto set = set_of(call, list)) {
        if (adds)
            set->add(hash);
        else
            set->remove(hash);
    }
    const auto users = call.user() ? call.user()->find<user_map_component>() : nullptr;
    const auto user = users ? users->get_by_hash(hash) : nullptr;
    const auto component = user ? user->get<user_component>() : nullptr;
    if (!component)
        return;
    component->set_flags(list == user_access_list::blacklist ? user_component::bit_blacklisted
                                                              : user_component::bit_whitelisted,
                         adds);
    // A listing on the blacklist or an unlisting from the whitelist may refuse the user, or
    // only a client of it that the whitelisting spared from a ban: whatever it no longer
    // serves leaves every voice session at once, not when the sweep finds it silent, and each
    // room's users hear of the leave.
    if (adds == (list == user_access_list::blacklist))
        follow_access_reload({});
}

} // namespace tav::access_list
