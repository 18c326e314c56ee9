/*
 * Keeps an entity's components in a hash map and lets lookups climb to the parent. get and has
 * look only in this entity's own table, while find goes on to the parent when the key is missing
 * here. Each change is made to the table first and its on_ hook is called after, so a hook sees
 * the new state.
 */
#include "core/shared_entity.h"

#include <utility>

namespace tav {

shared_entity::shared_entity(const std::shared_ptr<entity>& parent) : entity(parent), components_(1) {}

bool shared_entity::add(std::uint64_t key, const component_ptr& value)
{
    // try_emplace leaves a component already stored under the key in place; set is the call that
    // replaces one.
    bool stored = components_.try_emplace(key, value).second;
    on_add(key, value);
    return stored;
}

bool shared_entity::remove(std::uint64_t key)
{
    auto it = components_.find(key);
    if (it == components_.end())
        return false;
    // Held here so that the component outlives its table entry and on_remove still receives it.
    component_ptr removed = std::move(it->second);
    components_.erase(it);
    on_remove(key, removed);
    return true;
}

entity::component_ptr shared_entity::find(std::uint64_t key) const
{
    // A key stored with a null component ends the search too: null is returned and the parent is
    // not asked.
    if (auto it = components_.find(key); it != components_.end())
        return it->second;
    if (auto parent = get_entity())
        return parent->find(key);
    return {};
}

bool shared_entity::has(std::uint64_t key) const
{
    return components_.contains(key);
}

void shared_entity::set(std::uint64_t key, const component_ptr& value)
{
    component_ptr previous;
    auto& slot = components_[key];
    previous = std::exchange(slot, value);
    on_set(key, value, previous);
}

entity::component_ptr shared_entity::get(std::uint64_t key) const
{
    auto it = components_.find(key);
    return it == components_.end() ? component_ptr{} : it->second;
}

bool shared_entity::empty() const
{
    return components_.empty();
}

void shared_entity::for_each(const visitor& fn) const
{
    for (const auto& [key, value] : components_)
        if (value)
            fn(value);
}

void shared_entity::clear()
{
    // Emptied in place: the buckets stay allocated for a reused entity.
    components_.clear();
    reset_entity();
    on_clear();
}

} // namespace tav
