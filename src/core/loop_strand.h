// A strand of an event loop: handlers posted or dispatched through it run one at a time, in
// the order given, on whichever worker is free. Each owns its implementation, so it waits for
// its own handlers and for no other strand's, however many are made: io_context::strand draws
// from a small shared pool, and two strands that draw the same one run as one, so a room's or
// a machine's handlers would wait behind the server strand's changes. As every object working
// on a loop, a strand goes before its loop: its end looks the loop up.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace tav {

using loop_strand = boost::asio::strand<boost::asio::io_context::executor_type>;

} // namespace tav
