// The protocol-independent part of a server connection: its strand, its operation timer, the
// session cipher and the session fields. Every object is made with make_shared and lives on
// one event loop; all of its work runs on its own strand.
//
// One frame operation at a time: the scratch `buffer` serves both directions (an outgoing
// message is sealed into it and sent from it, an incoming one is opened into it), so an
// owner starts each read or write from the completion of the previous one. A read or write
// asked for while another is in flight is refused with boost::asio::error::already_started
// and touches nothing.
//
// Asynchronous operations report only through their callback (never by throwing), with a
// network error or a socket_error code. The callback forms hold the connection by plain
// pointer: the caller keeps it alive until its callback has run (the argument-less forms
// hold a shared pointer for it).
#pragma once

#include "crypto/aes_gcm.h"
#include "net/async_socket_callback.h"
#include "net/net_fwd.h"
#include "net/socket_error.h"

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

class async_socket : public async_socket_callback, public std::enable_shared_from_this<async_socket>
{
public:
    using error_callback = std::function<void(const boost::system::error_code&)>;
    using count_callback = std::function<void(const boost::system::error_code&, std::size_t)>;
    // The view points into the connection's buffers and is valid until its next read, write
    // or clear; it is empty whenever the code is a failure.
    using view_callback = std::function<void(const boost::system::error_code&, std::string_view)>;
    using function = std::function<void()>;

    static constexpr std::chrono::nanoseconds default_time_limit = std::chrono::seconds(5);

    explicit async_socket(boost::asio::io_context& io);
    // On the event loop of the nearest context component; throws tav::exception without one.
    explicit async_socket(const std::shared_ptr<entity>& owner);
    ~async_socket() override;

    async_socket(const async_socket&) = delete;
    async_socket& operator=(const async_socket&) = delete;

    // Arms the timer for time_limit (nothing when zero; a negative limit expires at once); an
    // expiry calls timeout on the strand.
    // Throws std::bad_weak_ptr when no shared pointer owns the connection.
    void start_timer() override;
    // Ends the step's deadline; a wait still pending ends without a timeout. Never fails.
    void stop_timer() override;

    virtual bool running_in_strand() const;

    // Empties the receive and scratch buffers (keeps session, key and peer).
    virtual void clear() = 0;
    virtual void clear(error_callback callback) = 0;
    // Aborts the pending operations; the descriptor stays open.
    virtual void cancel() = 0;
    virtual void cancel(error_callback callback) = 0;
    // Shuts down and closes the descriptor; the peer endpoint becomes 0.0.0.0 port 0.
    virtual void close() = 0;
    virtual void close(error_callback callback) = 0;

    // Strand submission: defer and post never run the function inside the call; dispatch
    // runs it at once when the caller is already on the strand.
    virtual void defer(function fn);
    virtual void dispatch(function fn);
    virtual void post(function fn);

    // Aborts the pending operations and calls fn (outside the strand) after the duration.
    virtual void restart_timer(std::chrono::nanoseconds duration, function fn) = 0;

    // Reads one frame: decrypted when keyed, as received otherwise.
    virtual void read(view_callback callback) = 0;

    // Sends an error packet in clear, keyed or not. Called from the strand (as the machines
    // do) it starts before returning, and a failure to build the packet throws to the caller.
    virtual void write(socket_error code, count_callback callback) = 0;
    // Nothing at all (no callback) for an empty pointer; the string is held until the end.
    virtual void write(const std::shared_ptr<std::string>& message, count_callback callback) = 0;
    virtual void write(std::string_view message, count_callback callback) = 0;
    // Sends one message as one frame, sealed with the session key when there is one. The
    // bytes must stay valid until the callback has run. The count includes the 4 header bytes.
    virtual void write(const void* data, std::size_t size, count_callback callback) = 0;

    // A write followed by a read of the peer's reply. A reply under 28 bytes (an error
    // packet) is handed over as received, also on a keyed connection.
    virtual void write_read(socket_error code, view_callback callback) = 0;
    virtual void write_read(const std::shared_ptr<std::string>& message, view_callback callback) = 0;
    virtual void write_read(std::string_view message, view_callback callback) = 0;
    virtual void write_read(const void* data, std::size_t size, view_callback callback) = 0;

    virtual bool is_closed() const { return !is_open(); }
    virtual bool is_open() const = 0;
    // The cached peer, as recorded by accept or open; 0.0.0.0 and 0 after a close.
    virtual boost::asio::ip::address address() const = 0;
    virtual std::uint16_t port() const = 0;

    bool has_key() const { return cipher.get_key_size() != 0; }
    // The session key into another cipher (a device's), never out as bytes.
    void copy_key_to(aes& target) const { cipher.copy_key_to(target); }
    void set_key(std::size_t size, const void* data) { cipher.set_key(data, size); }
    void set_key(const void* data, std::size_t size) { cipher.set_key(data, size); }
    void set_key(std::string_view key) { cipher.set_key(key); }
    void set_session_id(std::size_t size, const void* data);

    // A new strand on the same event loop; only while nothing is in flight.
    void renew_strand();

    // Written by the owner between two operations of the connection.
    std::string session_id;
    std::shared_ptr<entity> session_entity;
    // How long each network step may take; zero for no limit.
    std::chrono::nanoseconds time_limit = default_time_limit;

    // The event loop's objects (strand, timer); defined in net/async_socket_state.h.
    struct state;
    state& get_state() const { return *state_; }

protected:
    std::unique_ptr<state> state_;
    aes_gcm cipher;
    std::string buffer;
    // A read or write is in flight. Touched only on the strand.
    bool busy = false;
    // Set by cancel, close and the timer's expiry, cleared when a frame operation starts. A
    // read or write is made of several steps, and a cancel that falls between two of them
    // finds nothing pending to abort: the next step sees this mark and stops instead.
    bool aborted = false;

    // Calls the callback with already_started when a frame operation is in flight.
    bool refuse_if_busy(const count_callback& callback);
    bool refuse_if_busy(const view_callback& callback);
};

} // namespace tav
