/*
 * Looks up the owner entity's ban set, configuration and sessions afresh on each call, so a
 * component replaced there is picked up by the next check. The user rules themselves live in
 * client_banned and user_admitted, which take a null ban set or configuration when the owner has
 * none.
 */
#include "server/server_machine_component.h"

#include "db/table/config_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "server/socket_session_map_component.h"
#include "server/user_admitted.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"

namespace tav {

server_machine_component::~server_machine_component() = default;

bool server_machine_component::is_banned(std::uint32_t global_id, const user_component* profile) const
{
    const auto owner = get_entity();
    const auto banned = owner ? owner->get<user_ban_set_component>() : nullptr;
    // With no profile there is nothing to exempt the client, and with no ban set either it counts
    // as not banned.
    if (!profile)
        return banned && banned->contains(global_id);
    return client_banned(*profile, global_id, banned.get());
}

bool server_machine_component::authorized(const std::shared_ptr<entity>& user) const
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return false;
    const auto owner = get_entity();
    const auto config = owner ? owner->get<config_component>() : nullptr;
    return user_admitted(*profile, config.get());
}

std::shared_ptr<socket_session> server_machine_component::get_session(std::string_view id) const
{
    const auto owner = get_entity();
    const auto sessions = owner ? owner->get<socket_session_map_component>() : nullptr;
    if (!sessions)
        return nullptr;
    // Held until the shared pointer has been copied into the result, so a concurrent erase cannot
    // invalidate the iterator in between.
    auto lock = sessions->read_lock();
    const auto it = sessions->find(id);
    return it == sessions->end() ? nullptr : it->second;
}

std::string server_machine_component::any_address(std::uint16_t port)
{
    return "[::]:" + std::to_string(port);
}

void server_machine_component::check_open_step(const boost::system::error_code& error, std::string_view endpoint,
                                               std::string_view step, std::string_view address)
{
    // A failed bind of the TCP listener at port 4000 reads "The TCP listener could not bind
    // [::]:4000 (reason)".
    if (error)
        throw exception("The " + std::string(endpoint) + " could not " + std::string(step) + " " +
                        std::string(address) + " (" + error.message() + ")");
}

} // namespace tav
