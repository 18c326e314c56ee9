// The operation-timer hooks of a server connection: a step arms the timer before it waits on
// the network and stops it when the wait ends; an expiry calls timeout.
#pragma once

namespace tav {

class async_socket_callback
{
public:
    virtual ~async_socket_callback() = default;

    virtual void start_timer() = 0;
    virtual void stop_timer() = 0;
    virtual void timeout() = 0;
};

} // namespace tav
