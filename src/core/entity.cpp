/*
 * Gives each entity a random id and finds the top of its tree by following the owner links.
 */
#include "core/entity.h"

#include <limits>
#include <random>

namespace tav {

namespace {

std::uint64_t draw_id()
{
    std::random_device device("default");
    // The range starts at 1 because has_id takes 0 for no id.
    std::uniform_int_distribution<std::uint64_t> range(1, std::numeric_limits<std::uint64_t>::max());
    return range(device);
}

} // namespace

entity::entity(const std::shared_ptr<entity>& parent) : component(parent), id_(draw_id()) {}

std::shared_ptr<entity> entity::get_root() const
{
    // The walk starts at the owner, so an entity without one gets null, not itself.
    auto current = get_entity();
    while (current) {
        auto parent = current->get_entity();
        if (!parent)
            break;
        current = std::move(parent);
    }
    return current;
}

} // namespace tav
