#include "server/user_admitted.h"

#include "db/table/config_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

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

bool client_served(const user_component& user, std::uint32_t global_id, const config_component* config,
                   const user_ban_set_component* banned)
{
    return user_admitted(user, config) && !client_banned(user, global_id, banned);
}

} // namespace tav
