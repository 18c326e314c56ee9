// Every user entity that completed a handshake since start-up, by id and by hash, both
// unique: an entity whose id or hash is already present is refused. On the owner entity.
// The locked operations below take the component's lock themselves; the container itself
// may also be used directly under read_lock() or write_lock(). Entries are never removed
// one by one: clear (no lock; called after the worker threads have been joined) drops them
// all. The keys come from each entity's user_component, whose id and hash must not change
// while it is in the map. A lock failure throws std::system_error.
#pragma once

#include "core/shared_mutex_component.h"
#include "server/user_map.h"

#include <boost/multi_index/global_fun.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index/tag.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace tav {

class entity;

using user_map_container = boost::multi_index_container<
    std::shared_ptr<entity>,
    boost::multi_index::indexed_by<
        boost::multi_index::ordered_unique<
            boost::multi_index::tag<user_map::id>,
            boost::multi_index::global_fun<const std::shared_ptr<entity>&, std::uint64_t, &user_map::get_id>>,
        boost::multi_index::ordered_unique<
            boost::multi_index::tag<user_map::hash>,
            boost::multi_index::global_fun<const std::shared_ptr<entity>&, const std::string&, &user_map::get_hash>,
            std::less<>>>>;

class user_map_component : public user_map_container, public shared_mutex_component
{
public:
    using visitor = std::function<void(const std::shared_ptr<entity>&)>;

    using shared_mutex_component::shared_mutex_component;

    // Under the read lock; empty when absent.
    std::shared_ptr<entity> get_by_id(std::uint64_t id) const;
    std::shared_ptr<entity> get_by_hash(std::string_view hash) const;

    // Under the write lock. False, and the map unchanged, when the entity has no user
    // component or its id or hash is already present.
    bool add(const std::shared_ptr<entity>& user);
    // Under the write lock, in one step: enters the entity unless one of its hash is there
    // already, and answers the map's entity of that hash (this one or the earlier one), so
    // that two handshakes of one user never serve it with two entities. Empty, and the map
    // unchanged, when the entity has no user component or its id is another hash's.
    std::shared_ptr<entity> add_or_get(const std::shared_ptr<entity>& user);

    // Calls fn for every entity in ascending id order under the read lock; fn must not
    // change the map.
    void for_each(const visitor& fn) const;

    void clear() override { user_map_container::clear(); }
};

} // namespace tav
