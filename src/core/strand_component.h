// A strand on the server's event loop: handlers posted through it run one at a time, in
// order, on whichever worker is free. Server-wide state that must not overlap runs here.
#pragma once

#include "core/component.h"

#include <boost/asio/io_context_strand.hpp>

namespace tav {

class strand_component : public component
{
public:
    // Binds to the loop of the nearest context component; throws tav::exception without one.
    explicit strand_component(const std::shared_ptr<entity>& owner);
    strand_component(const std::shared_ptr<entity>& owner, boost::asio::io_context& io);

    boost::asio::io_context::strand& get_strand() { return strand_; }

private:
    boost::asio::io_context::strand strand_;
};

boost::asio::io_context::strand& find_strand(const std::shared_ptr<entity>& owner);
boost::asio::io_context::strand& get_local_strand(const std::shared_ptr<entity>& owner);

} // namespace tav
