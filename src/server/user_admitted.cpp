#include "server/user_admitted.h"

#include "db/table/config_component.h"
#include "server/user_component.h"

namespace tav {

bool user_admitted(const user_component& user, const config_component* config)
{
    if (user.is_admin())
        return true;
    if (config && config->is_private())
        return user.is_whitelisted();
    return !user.is_blacklisted();
}

} // namespace tav
