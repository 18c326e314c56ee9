// The component table of every concrete entity kind: a hash map from type key to
// component, the key used directly as its own hash. No lock (see entity).
#pragma once

#include "core/entity.h"

#include <unordered_map>

namespace tav {

class shared_entity : public entity
{
public:
    explicit shared_entity(const std::shared_ptr<entity>& parent = {});

    using entity::add;
    using entity::find;
    using entity::get;

    bool add(std::uint64_t key, const component_ptr& value) override;
    bool remove(std::uint64_t key) override;
    component_ptr find(std::uint64_t key) const override;
    bool has(std::uint64_t key) const override;
    void set(std::uint64_t key, const component_ptr& value) override;
    component_ptr get(std::uint64_t key) const override;
    bool empty() const override;
    void for_each(const visitor& fn) const override;

    // Releases every component and cuts the link to the parent, so lookups stop climbing.
    void clear() override;

private:
    struct identity_hash
    {
        std::size_t operator()(std::uint64_t key) const noexcept { return static_cast<std::size_t>(key); }
    };

    std::unordered_map<std::uint64_t, component_ptr, identity_hash> components_;
};

} // namespace tav
