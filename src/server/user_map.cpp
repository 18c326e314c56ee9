#include "server/user_map.h"

#include "core/entity.h"
#include "server/user_component.h"

namespace tav::user_map {

std::uint64_t get_id(const std::shared_ptr<entity>& user)
{
    const auto component = user ? user->get<user_component>() : nullptr;
    return component ? component->id : 0;
}

const std::string& get_hash(const std::shared_ptr<entity>& user)
{
    static const std::string none;
    // The entity's table keeps the component alive after this temporary pointer goes.
    const auto component = user ? user->get<user_component>() : nullptr;
    return component ? component->hash : none;
}

} // namespace tav::user_map
