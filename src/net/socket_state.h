// The Asio objects behind socket (the same executor, strand and timer as a server
// connection), kept out of its header. For the transport's own sources.
#pragma once

#include "net/async_socket_state.h"
#include "net/socket.h"

#include <cstddef>
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include <boost/asio/dispatch.hpp>
#include <boost/system/system_error.hpp>

namespace tav {

struct socket::state : async_socket::state
{
    using async_socket::state::state;
};

// Starts an asynchronous operation of a client socket on its strand, where its completions
// and the deadline's expiry run and where alone the timer, the deadline and the buffers are
// touched: at once when the caller runs there already, queued otherwise (a pooled socket is
// taken up on its owner's loop, off the strand). start gets the callback to pass on; what
// it throws reaches the callback as a completion's failure would: a system error's own
// code, else socket_failure_code (with nothing transferred).
template <typename Callback, typename Start>
void start_on_strand(socket::state& state, Callback callback, Start start)
{
    boost::asio::dispatch(state.strand, [callback = std::move(callback), start = std::move(start)]() mutable {
        const auto fail = [&callback](const boost::system::error_code& ec) {
            if constexpr (std::is_invocable_v<Callback&, const boost::system::error_code&>)
                callback(ec);
            else if constexpr (std::is_invocable_v<Callback&, const boost::system::error_code&, std::size_t>)
                callback(ec, std::size_t{0});
            else
                callback(ec, std::string_view());
        };
        try {
            start(callback);
        } catch (const boost::system::system_error& e) {
            fail(e.code());
        } catch (const std::exception&) {
            fail(socket_failure_code);
        }
    });
}

} // namespace tav
