#include "server/gateway_socket_pool.h"

#include "core/log.h"
#include "net/handshake_socket.h"

#include <exception>

namespace tav {

gateway_socket_pool::~gateway_socket_pool() = default;

gateway_socket_pool::pointer gateway_socket_pool::pop()
{
    {
        std::unique_lock hold(lock());
        auto& stack = items();
        while (!stack.empty()) {
            auto socket = std::move(stack.back());
            stack.pop_back();
            // A closed socket is weeded out here, lazily, when it reaches the top.
            if (socket && socket->is_open())
                return socket;
        }
    }
    return make_socket();
}

gateway_socket_pool::pointer gateway_socket_pool::make_socket() const
{
    auto made = std::make_shared<handshake_socket>(context_);
    made->time_limit = time_limit;
    return made;
}

gateway_socket_pool::pointer gateway_socket_pool::pop(const std::shared_ptr<entity>& keys, socket_callback callback)
{
    auto socket = pop();
    if (socket->is_open()) {
        callback(socket, {}, true);
        return socket;
    }
    open_socket(socket, keys, std::move(callback));
    return socket;
}

gateway_socket_pool::pointer gateway_socket_pool::open(const std::shared_ptr<entity>& keys, socket_callback callback)
{
    auto socket = make_socket();
    open_socket(socket, keys, std::move(callback));
    return socket;
}

std::string gateway_socket_pool::address_text() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

void gateway_socket_pool::open_socket(const pointer& socket, const std::shared_ptr<entity>& keys,
                                      socket_callback callback)
{
    socket->async_open(keys, host, port, [socket, callback = std::move(callback)](const boost::system::error_code& ec) {
        try {
            if (ec) {
                // A failed handshake leaves the connection open and unkeyed: never reuse it.
                socket->close();
                callback(nullptr, ec, false);
                return;
            }
            callback(socket, {}, false);
        } catch (const std::exception& e) {
            log_exception(log_level::fatal, e);
        }
    });
}

void gateway_socket_pool::push(pointer&& item)
{
    if (!item || !item->is_open())
        return;
    // The last exchange's deadline wait would stay pending until its old expiry, and with it
    // the gateway's loop, which a stop then waits out.
    item->end_timer();
    {
        std::unique_lock hold(lock());
        if (items().size() < max_size) {
            items().push_back(std::move(item));
            return;
        }
    }
    item->close();
}

void gateway_socket_pool::push(const pointer& item)
{
    push(pointer(item));
}

} // namespace tav
