// The server's one datagram endpoint, on the same port as the TCP listener (IPv6 dual-stack).
// Clients send single sealed requests (voice packets, pings): the 4-byte session id in
// clear, then IV | ciphertext | tag under that session's key, the tag also covering the id
// and the IV. The machine finds the session, opens the datagram, applies the same access
// rules as the TCP request loop (ban set, then the user's authorisation) and hands the
// message to the dispatcher; a reply goes back sealed with the session key. It is also the
// sender of notifications and relayed voice.
//
// open and close run on the machine's strand, and so does the one outstanding receive. Sends
// leave from the calling worker thread straight to the kernel, a batch of datagrams per
// system call (the kernel takes concurrent sends on one datagram socket, and a fan-out of one
// packet to a room is then one call, not a task per receiver); only what the socket cannot
// take at once waits on the strand for the socket to drain. Each received datagram is
// processed as its own task on any worker thread. Nothing here throws to its caller;
// failures are logged, but open's, which its starter is told.
#pragma once

#include "net/socket_error.h"
#include "server/command_component.h"
#include "server/server_machine_component.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

class server_udp_machine_component : public server_machine_component
{
public:
    // The largest payload of an IPv4 UDP datagram: the one receive buffer's size.
    static constexpr std::size_t receive_buffer_bytes = 65'507;
    // The one bounded kind of line that datagrams with an unknown session or a bad seal share:
    // anyone can send those (see log_bounds).
    static constexpr std::string_view bad_datagram_kind = "UDP invalid session or decryption";

    // On the owner's context; the socket stays closed until open.
    explicit server_udp_machine_component(const std::shared_ptr<entity>& owner);
    // Closes the socket if it is still open.
    ~server_udp_machine_component() override;

    // Binds [::]:port (the configured port; 0: any free port) and starts receiving. A failure
    // leaves the socket closed and is kept in open_failure, saying what could not be done and
    // why: the owner's start throws it.
    void open() override;
    // Closes the socket (the outstanding receive ends quietly), then runs the stored stop
    // completion.
    void close() override;

    // Arms the one receive. Call on the machine's strand.
    void async_receive();
    // Processes one received datagram; run as a task posted by the receive loop.
    void async_read(const udp_endpoint& sender, const std::shared_ptr<const std::string>& datagram) const;
    // Sends the packet unchanged as one datagram; the packet must not change until sent. A
    // failed send is logged. Any thread.
    void async_write(const udp_endpoint& endpoint, const std::shared_ptr<const std::string>& packet) const;
    // Sends the one packet unchanged to each endpoint, in order: as many as the socket takes
    // now from this thread, the rest once it drains. A failed send is logged and the others
    // go on. Any thread.
    void async_write(std::span<const udp_endpoint> endpoints, const std::shared_ptr<const std::string>& packet) const;
    // Sends the error packet of the code. Any thread.
    void async_write(const udp_endpoint& endpoint, socket_error code) const;

    // The port actually bound; 0 while closed.
    std::uint16_t local_port() const;
    // Datagrams with an unknown session or a bad seal so far, logged or not.
    std::uint64_t bad_datagrams() const { return bad_datagrams_.load(); }

private:
    struct socket_state;

    // Counts a datagram with an unknown session or a bad seal; true when it gets a line of
    // its own.
    bool admit_bad_datagram() const;

    std::shared_ptr<const server_udp_machine_component> self() const;
    void on_receive(const boost::system::error_code& ec, std::size_t size);
    void read(const udp_endpoint& sender, const std::string& datagram) const;
    // Sends from the calling thread while nothing waits on the strand; answers how many of the
    // endpoints are done with (sent, or failed and logged).
    std::size_t write_now(std::span<const udp_endpoint> endpoints, const std::string& packet) const;
    // Sends through the strand, waiting for the socket to take it.
    void write_queued(const udp_endpoint& endpoint, const std::shared_ptr<const std::string>& packet) const;

    std::unique_ptr<socket_state> socket_;
    mutable std::atomic<std::uint64_t> bad_datagrams_{0};
};

} // namespace tav
