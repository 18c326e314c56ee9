#include "server/user_admitted.h"

#include "core/entity.h"
#include "db/table/config_component.h"
#include "server/device_component.h"
#include "server/device_map_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

#include <cstdint>
#include <vector>

namespace tav {

bool user_admitted(const user_component& user, const config_component* config)
{
    // The handshake asks the whitelist before the blacklist: a user listed on both is let in
    // there, and so it is here, whichever list it joined last.
    if (user.is_admin() || user.is_whitelisted())
        return true;
    if (config && config->is_private())
        return false;
    return !user.is_blacklisted();
}

bool client_banned(const user_component& user, std::uint32_t global_id, const user_ban_set_component* banned)
{
    return banned && !user.is_admin() && !user.is_whitelisted() && banned->contains(global_id);
}

bool user_has_banned_client(const std::shared_ptr<entity>& user)
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile || profile->is_admin() || profile->is_whitelisted())
        return false;
    const auto banned = user->find<user_ban_set_component>();
    const auto devices = user->get<device_map_component>();
    if (!banned || !devices)
        return false;
    std::vector<std::uint32_t> clients;
    {
        auto lock = devices->read_lock();
        for (const auto& [key, device] : *devices)
            if (const auto component = device ? device->get<device_component>() : nullptr)
                clients.push_back(component->global_id);
    }
    for (const auto client : clients)
        if (client_banned(*profile, client, banned.get()))
            return true;
    return false;
}

bool user_shut_out(const std::shared_ptr<entity>& user, const config_component* config)
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    return profile && (!user_admitted(*profile, config) || user_has_banned_client(user));
}

} // namespace tav
