/*
 * Guards a two-index map of user entities with one shared lock: lookups and visits share it,
 * insertions hold it alone.
 */
#include "server/user_map_component.h"

#include "core/entity.h"
#include "server/user_component.h"

namespace tav {

std::shared_ptr<entity> user_map_component::get_by_id(std::uint64_t id) const
{
    auto lock = read_lock();
    const auto& index = get<user_map::id>();
    const auto it = index.find(id);
    return it != index.end() ? *it : nullptr;
}

std::shared_ptr<entity> user_map_component::get_by_hash(std::string_view hash) const
{
    auto lock = read_lock();
    const auto& index = get<user_map::hash>();
    // The index compares with std::less<>, so the view is looked up without building a string.
    const auto it = index.find(hash);
    return it != index.end() ? *it : nullptr;
}

bool user_map_component::add(const std::shared_ptr<entity>& user)
{
    // Without this test such an entity would be entered under id 0 and an empty hash.
    if (!user || !user->get<user_component>())
        return false;
    auto lock = write_lock();
    return insert(user).second;
}

std::shared_ptr<entity> user_map_component::add_or_get(const std::shared_ptr<entity>& user)
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return nullptr;
    auto lock = write_lock();
    if (insert(user).second)
        return user;
    // The write lock is still held, so the entry that refused the insert is still there; a clash
    // of ids alone finds nothing by hash.
    const auto& index = get<user_map::hash>();
    const auto it = index.find(profile->hash);
    return it != index.end() ? *it : nullptr;
}

void user_map_component::for_each(const visitor& fn) const
{
    auto lock = read_lock();
    for (const auto& user : get<user_map::id>())
        fn(user);
}

} // namespace tav
