/*
 * Ties a strand to an event loop and looks strands up by owner: find_strand searches with find,
 * get_local_strand with get.
 */
#include "core/strand_component.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/exception.h"

namespace tav {

strand_component::strand_component(const std::shared_ptr<entity>& owner)
    : strand_component(owner, find_io_context(owner))
{
}

strand_component::strand_component(const std::shared_ptr<entity>& owner, boost::asio::io_context& io)
    : component(owner), strand_(boost::asio::make_strand(io))
{
}

loop_strand& find_strand(const std::shared_ptr<entity>& owner)
{
    // A null owner ends in the same exception as a missing component.
    auto strand = owner ? owner->find<strand_component>() : nullptr;
    if (!strand)
        throw exception("No strand component");
    // The reference points into the component, so it is valid only while that component lives.
    return strand->get_strand();
}

loop_strand& get_local_strand(const std::shared_ptr<entity>& owner)
{
    auto strand = owner ? owner->get<strand_component>() : nullptr;
    if (!strand)
        throw exception("No strand component");
    return strand->get_strand();
}

} // namespace tav
