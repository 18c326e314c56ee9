/*
 * Reads a table of user hashes into a set and turns user entities into hash changes for the
 * inherited add and remove.
 */
#include "server/user_list_component.h"

#include "core/entity.h"
#include "db/sql_connection_proxy.h"
#include "server/user_component.h"

#include <iterator>

namespace tav {

void user_list_component::start()
{
    auto fresh = read();
    swap(fresh);
}

user_list_component::set_type user_list_component::read() const
{
    // The inner block ends the lease once the rows are read, so building the set holds no
    // connection.
    std::vector<std::string> hashes;
    {
        sql_connection_proxy lease;
        hashes = load_(lease.get());
    }
    return {std::make_move_iterator(hashes.begin()), std::make_move_iterator(hashes.end())};
}

bool user_list_component::add_user(const std::shared_ptr<entity>& user)
{
    // A null user is answered like one without the component.
    const auto component = user ? user->get<user_component>() : nullptr;
    return component && add(component->hash);
}

bool user_list_component::remove_user(const std::shared_ptr<entity>& user)
{
    const auto component = user ? user->get<user_component>() : nullptr;
    return component && remove(component->hash);
}

} // namespace tav
