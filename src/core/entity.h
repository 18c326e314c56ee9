// An entity is a component that holds other components, each under the type key of the
// class through which it is looked up. Entities form a tree through their owner link: a
// lookup that misses climbs to the parent, so a device, user or room entity reaches the
// server-wide components of the root. The table takes no lock: an entity is filled by its
// maker before it is shared, then only read. Always held by a shared pointer.
#pragma once

#include "core/component.h"
#include "core/exception.h"
#include "core/type_key.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

namespace tav {

class entity : public component, public std::enable_shared_from_this<entity>
{
public:
    using component_ptr = std::shared_ptr<component>;
    using visitor = std::function<void(const component_ptr&)>;

    // Draws a random non-zero id; throws the platform's error when no random device opens.
    explicit entity(const std::shared_ptr<entity>& parent = {});
    ~entity() override = default;

    virtual bool add(std::uint64_t key, const component_ptr& value) = 0;
    virtual bool remove(std::uint64_t key) = 0;
    // Own table first, then the parent's find, up to the root.
    virtual component_ptr find(std::uint64_t key) const = 0;
    virtual bool has(std::uint64_t key) const = 0;
    virtual void set(std::uint64_t key, const component_ptr& value) = 0;
    // Own table only.
    virtual component_ptr get(std::uint64_t key) const = 0;
    virtual bool empty() const = 0;
    virtual void for_each(const visitor& fn) const = 0;

    std::uint64_t get_id() const { return id_; }
    bool has_id() const { return id_ != 0; }
    std::shared_lock<std::shared_mutex> read_lock() const { return std::shared_lock(mutex_); }
    std::unique_lock<std::shared_mutex> write_lock() const { return std::unique_lock(mutex_); }
    std::shared_ptr<entity> get_root() const;

    // Makes a T owned by this entity and stores it under K's key. Returns the new object
    // even when the key was taken (then the table keeps its old component).
    // Throws std::bad_weak_ptr when this entity is not held by a shared pointer.
    template <typename K, typename T = K, typename... Args>
    std::shared_ptr<T> add(Args&&... args)
    {
        auto self = shared_from_this();
        auto made = std::make_shared<T>(self, std::forward<Args>(args)...);
        add(type_key<K>, std::static_pointer_cast<component>(made));
        return made;
    }

    // The component under T's key, or an empty pointer when there is none or it is not a T
    // (checked, so a component stored under a wrong key is never used as another type).
    template <typename T>
    std::shared_ptr<T> get() const
    {
        return std::dynamic_pointer_cast<T>(get(type_key<T>));
    }

    template <typename T>
    std::shared_ptr<T> find() const
    {
        return std::dynamic_pointer_cast<T>(find(type_key<T>));
    }

    // The component under T's key in owner's own table, for a caller that cannot go on
    // without it. Throws Error (tav::exception unless named) "Missing <class>", as in
    // "Missing config_component", when owner is null (an owner already gone) or holds no T.
    template <typename T, typename Error = exception>
    static std::shared_ptr<T> require(const std::shared_ptr<const entity>& owner)
    {
        if (auto found = owner ? owner->get<T>() : nullptr)
            return found;
        constexpr std::string_view name = type_name<T>;
        throw Error(std::string("Missing ").append(name.substr(name.rfind(':') + 1)));
    }

protected:
    virtual void on_add(std::uint64_t key, const component_ptr& value) {}
    virtual void on_remove(std::uint64_t key, const component_ptr& value) {}
    virtual void on_set(std::uint64_t key, const component_ptr& value, const component_ptr& previous) {}
    virtual void on_clear() {}

private:
    mutable std::shared_mutex mutex_;
    std::uint64_t id_;
};

using entity_ptr = std::shared_ptr<entity>;

} // namespace tav
