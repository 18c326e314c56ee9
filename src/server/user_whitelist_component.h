// The users admitted to a private server, by raw user hash, mirrored from `user_whitelist`.
#pragma once

#include "db/table/user_whitelist_table.h"
#include "server/user_list_component.h"

namespace tav {

class user_whitelist_component : public user_list_component
{
public:
    explicit user_whitelist_component(const std::shared_ptr<entity>& owner)
        : user_list_component(owner, user_whitelist_get_hashes)
    {
    }
};

} // namespace tav
