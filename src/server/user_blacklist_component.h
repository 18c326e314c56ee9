// The users barred from a public server, by raw user hash, mirrored from `user_blacklist`.
#pragma once

#include "db/table/user_blacklist_table.h"
#include "server/user_list_component.h"

namespace tav {

class user_blacklist_component : public user_list_component
{
public:
    explicit user_blacklist_component(const std::shared_ptr<entity>& owner)
        : user_list_component(owner, user_blacklist_get_hashes)
    {
    }
};

} // namespace tav
