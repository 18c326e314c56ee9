// The client's end of a connection to a server of the system's own protocol (the push
// gateway, the end-to-end tests): the strand, the deadline timer, the session cipher and the
// scratch buffer. tcp_socket frames it and handshake_socket keys it. Always made with
// make_shared: the timer and the asynchronous operations hold a shared pointer.
//
// Every wait on the network has its own deadline of time_limit; an expired one
// closes the connection, so a stalled operation ends with an error instead of hanging.
// One operation at a time: `buffer` serves the writes and the reads, so the next one starts
// from the completion of the previous one. Asynchronous operations start on the strand
// (queued there when called from another thread) and complete on it, so the deadline and
// the buffers are only ever touched there.
// Blocking operations run on the strand too and wait there, so the event loop must run on
// another thread; they throw Boost.System system errors named by the failing call;
// asynchronous ones report through their callback only (bad_weak_ptr aside, thrown at once).
#pragma once

#include "crypto/aes_gcm.h"
#include "net/async_socket_callback.h"
#include "net/net_fwd.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

class entity;

// The timer hooks are those of the server connection.
using socket_callback = async_socket_callback;

// Value -1 in the system category: an asynchronous client operation caught an exception or
// refused a received frame length.
extern const boost::system::error_code socket_failure_code;

class socket : public socket_callback, public std::enable_shared_from_this<socket>
{
public:
    using error_callback = std::function<void(const boost::system::error_code&)>;
    using count_callback = std::function<void(const boost::system::error_code&, std::size_t)>;
    // The view points into the socket's buffers until its next read, write or reset.
    using view_callback = std::function<void(const boost::system::error_code&, std::string_view)>;

    static constexpr std::chrono::seconds default_time_limit{5};

    explicit socket(boost::asio::io_context& io);
    // On the event loop of the nearest context component; throws tav::exception without one.
    explicit socket(const std::shared_ptr<entity>& owner);
    ~socket() override;

    socket(const socket&) = delete;
    socket& operator=(const socket&) = delete;

    // Arms the deadline for time_limit (nothing when zero; a negative limit expires at once).
    // Throws std::bad_weak_ptr when no shared pointer owns the socket.
    void start_timer() override;
    void stop_timer() override;
    // The deadline passed: closes the connection, and remembers why.
    void timeout() override;
    // Clears the deadline and cancels its pending wait, on the strand (queued there when
    // called from elsewhere): a connection put aside idle then holds no wait that would keep
    // its event loop running until the wait's old expiry. Throws std::bad_weak_ptr when no
    // shared pointer owns the socket.
    void end_timer();

    // Wipes and empties the scratch buffer and takes a new strand; keeps key, id and peer.
    virtual void reset();
    virtual bool running_in_strand() const;

    // Blocking connect. A numeric address is used as it is; a name is resolved (throws
    // "resolve") and only its first address is tried. False when the name has no address.
    virtual bool open(std::string_view host, std::uint16_t port) = 0;
    virtual void open(const boost::asio::ip::address& address, std::uint16_t port) = 0;
    // The host text is copied at once.
    virtual void async_open(std::string_view host, std::uint16_t port, error_callback callback) = 0;
    virtual void async_open(const boost::asio::ip::address& address, std::uint16_t port,
                            error_callback callback) = 0;
    // Binds the descriptor to a local port on the strand; a failure is only logged.
    virtual void bind(std::uint16_t port) = 0;
    // Aborts the pending operations. Throws the bad-descriptor error when closed.
    virtual void cancel() = 0;
    // Forgets the connection time; the TCP layer also closes the descriptor on the strand.
    virtual void close();

    // One frame: decrypted when keyed (an empty view for a payload under 28 bytes), as
    // received otherwise; empty for a length outside 1 to 1,048,576.
    virtual std::string_view read() = 0;
    virtual void async_read(view_callback callback) = 0;

    // One frame, sealed when keyed. Nothing (0, no callback) for a null pointer or size 0.
    // The count includes the 4 header bytes. The async forms send from the caller's bytes
    // (unkeyed) or from `buffer`: both stay untouched until the callback.
    virtual std::size_t write(std::string_view payload) = 0;
    virtual std::size_t write(const void* data, std::size_t size) = 0;
    virtual void async_write(const std::shared_ptr<std::string>& message, count_callback callback) = 0;
    virtual void async_write(std::string_view payload, count_callback callback) = 0;
    virtual void async_write(const void* data, std::size_t size, count_callback callback) = 0;

    // A write, then the read of the reply frame.
    virtual std::string_view write_read(std::string_view payload) = 0;
    virtual std::string_view write_read(const void* data, std::size_t size) = 0;
    virtual void async_write_read(const std::shared_ptr<std::string>& message, view_callback callback) = 0;
    virtual void async_write_read(std::string_view payload, view_callback callback) = 0;
    virtual void async_write_read(const void* data, std::size_t size, view_callback callback) = 0;

    virtual bool is_open() const = 0;
    // The peer of the connection; 0.0.0.0 and 0 when closed.
    virtual boost::asio::ip::address address() const = 0;
    virtual std::uint16_t port() const = 0;

    void set_session_id(std::string_view id) { session_id.assign(id); }
    void set_key(std::string_view key) { cipher.set_key(key); }
    void set_key(const void* data, std::size_t size) { cipher.set_key(data, size); }
    bool has_key() const { return cipher.get_key_size() != 0; }
    bool has_time_limit() const { return time_limit != std::chrono::seconds::zero(); }
    bool is_closed() const { return !is_open(); }
    // An expired deadline closed the connection (until it is connected again): an operation
    // that failed since then failed for want of time, whatever code the close gave it.
    bool deadline_expired() const { return deadline_expired_.load(); }
    // Only while nothing is in flight.
    void renew_strand();

    // The 4 bytes the server gave in its handshake response; empty before.
    std::string session_id;
    // How long each network wait may take; zero for none.
    std::chrono::seconds time_limit = default_time_limit;
    // System-clock nanoseconds since the epoch when the connection was set up; 0 when none.
    std::int64_t connected_time = 0;

    // The executor, strand and timer; defined in net/socket_state.h.
    struct state;
    state& get_state() const { return *state_; }

protected:
    std::unique_ptr<state> state_;
    aes_gcm cipher;
    std::string buffer;
    std::atomic<bool> deadline_expired_{false};
};

} // namespace tav
