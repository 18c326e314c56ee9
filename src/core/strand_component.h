// A strand on the server's event loop: handlers posted through it run one at a time, in
// order, on whichever worker is free. Server-wide state that must not overlap runs here. The
// component goes before its loop, as every object working on the loop does (the owner entity
// releases its context last).
#pragma once

#include "core/component.h"
#include "core/loop_strand.h"

namespace tav {

class strand_component : public component
{
public:
    // Binds to the loop of the nearest context component; throws tav::exception without one.
    explicit strand_component(const std::shared_ptr<entity>& owner);
    strand_component(const std::shared_ptr<entity>& owner, boost::asio::io_context& io);

    loop_strand& get_strand() { return strand_; }

private:
    loop_strand strand_;
};

loop_strand& find_strand(const std::shared_ptr<entity>& owner);
loop_strand& get_local_strand(const std::shared_ptr<entity>& owner);

} // namespace tav
