/*
 * Carries out connecting, cancelling, closing, writing and write-then-read exchanges on an Asio
 * socket, leaving frames to write_frame and read_frame. Work is dispatched to the strand, and
 * completions of connects and lookups are bound to it, which serialises changes to aborted and
 * peer_endpoint. A host name is resolved and then passed to the open for endpoint lists; message
 * writes meet in the pointer-and-size write, which seals them when there is a key. An exchange
 * starts its read from the write's completion. Lambdas capture plain this, so something else must
 * keep the connection alive until they have run.
 */
#include "net/async_socket_impl.h"

#include "core/log.h"
#include "net/async_socket_impl_state.h"
#include "net/socket_error_packet.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>


namespace tav {

namespace {

using boost::system::error_code;

} // namespace

template <typename Protocol>
async_socket_impl<Protocol>::async_socket_impl(boost::asio::io_context& io)
    : async_socket(io), socket_(std::make_unique<socket_state>(io))
{
}

// The base is constructed first, so state_ already exists here and the socket lands on the same
// event loop as the strand and timer.
template <typename Protocol>
async_socket_impl<Protocol>::async_socket_impl(const std::shared_ptr<entity>& owner)
    : async_socket(owner), socket_(std::make_unique<socket_state>(state_->executor.context()))
{
}

template <typename Protocol>
async_socket_impl<Protocol>::~async_socket_impl() = default;

template <typename Protocol>
void async_socket_impl<Protocol>::timeout()
{
    cancel();
}

template <typename Protocol>
void async_socket_impl<Protocol>::cancel()
{
    // The dispatched lambda captures only plain this; the copy of self in the empty callback keeps
    // the connection alive until it has run. shared_from_this throws when no shared pointer owns
    // the object.
    auto self = shared_from_this();
    cancel([self](const error_code&) {});
}

template <typename Protocol>
void async_socket_impl<Protocol>::cancel(error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, callback = std::move(callback)] {
        guarded(
            [&] {
                // The timer, the mark and the resolver come before the socket's cancel because
                // that one may throw: during a name lookup there may be no descriptor yet, and the
                // lookup is still aborted although the callback receives EBADF.
                end_wait_timer(*state_);
                aborted = true;
                socket_->resolver.cancel();
                // Throws EBADF without a descriptor.
                socket_->stream_socket.cancel();
                callback({});
            },
            callback);
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::close()
{
    auto self = shared_from_this();
    close([self](const error_code&) {});
}

template <typename Protocol>
void async_socket_impl<Protocol>::close(error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, callback = std::move(callback)] {
        guarded(
            [&] {
                end_wait_timer(*state_);
                socket_->resolver.cancel();
                auto& stream = socket_->stream_socket;
                if (!stream.is_open())
                    throw boost::system::system_error(boost::asio::error::bad_descriptor, "close");
                // A failing shutdown (the peer reset the connection) leaves the descriptor
                // open; the destructor or a later close ends it.
                stream.shutdown(Protocol::socket::shutdown_both);
                aborted = true;
                stream.close();
                // Not reached after a failed shutdown, so address and port then still give the
                // peer.
                socket_->peer_endpoint = endpoint_type();
                callback({});
            },
            callback);
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::restart_timer(std::chrono::nanoseconds duration, function fn)
{
    boost::asio::dispatch(state_->strand, [this, duration, fn = std::move(fn)] {
        try {
            stop_timer();
            aborted = true;
            socket_->resolver.cancel();
            // Throws without a descriptor; the error is logged below, the timer is not set and fn
            // never runs.
            socket_->stream_socket.cancel();
            auto& timer = state_->wait_timer;
            timer.expires_at(timer_deadline(duration));
            // The step timer's own wait, if one was pending, is cancelled by now.
            state_->wait_expiry = async_socket::state::clock_type::time_point::max();
            // Not bound to the strand, so fn must not touch strand-only state directly.
            // wait_expiry shows no wait pending, so cancel and close leave this one alone; a later
            // step that arms the timer cancels it, and fn is then dropped.
            timer.async_wait([fn](const error_code& ec) {
                if (ec != boost::asio::error::operation_aborted)
                    fn();
            });
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write(socket_error code, count_callback callback)
{
    // Dispatched like every other write, so that a caller off the strand cannot race the
    // connection's state; from the strand it runs before returning.
    boost::asio::dispatch(state_->strand, [this, code, callback = std::move(callback)] {
        // write_frame is given the packet's bytes by pointer, so the callback below holds the
        // packet until the send is over. Going straight to write_frame skips the cipher, and the
        // packet leaves in clear.
        auto packet = std::make_shared<std::string>(make_socket_error_packet(code));
        write_frame(packet->data(), packet->size(), [packet, callback](const error_code& ec, std::size_t count) {
            callback(ec, count);
        });
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write(const std::shared_ptr<std::string>& message, count_callback callback)
{
    if (!message)
        return;
    // The string is held until the write is over, so its bytes cannot go away under it.
    write(message->data(), message->size(),
          [message, callback = std::move(callback)](const error_code& ec, std::size_t count) { callback(ec, count); });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write(std::string_view message, count_callback callback)
{
    write(message.data(), message.size(), std::move(callback));
}

template <typename Protocol>
void async_socket_impl<Protocol>::write(const void* data, std::size_t size, count_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, data, size, callback = std::move(callback)] {
        guarded(
            [&] {
                // Checked before sealing: the write in flight is being sent from `buffer`.
                if (refuse_if_busy(callback))
                    return;
                // Without a key the caller's own bytes go to write_frame; with one they are sealed
                // into buffer, which must then stay untouched until the send ends.
                if (!has_key()) {
                    write_frame(data, size, callback);
                    return;
                }
                // The result is the sealed length, which is sent in place of size; zero means
                // sealing failed and nothing goes out.
                const std::size_t sealed = cipher.encrypt(data, size, buffer);
                if (sealed == 0) {
                    callback(socket_error::invalid_encryption, 0);
                    return;
                }
                write_frame(buffer.data(), sealed, callback);
            },
            [&](const error_code& ec) { callback(ec, 0); });
    });
}

// Runs as the completion of the write half and decides whether to read. A failed write passes its
// code on with an empty view, a write that reports zero bytes becomes invalid_size, and any other
// result starts read_frame with the same callback.
template <typename Protocol>
void async_socket_impl<Protocol>::exchange(const error_code& ec, std::size_t count, const view_callback& callback)
{
    guarded(
        [&] {
            if (ec)
                callback(ec, {});
            else if (count == 0)
                callback(socket_error::invalid_size, {});
            else
                read_frame(callback);
        },
        [&](const error_code& failure) { callback(failure, {}); });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write_read(socket_error code, view_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, code, callback = std::move(callback)] {
        auto packet = std::make_shared<std::string>(make_socket_error_packet(code));
        write_frame(packet->data(), packet->size(), [this, packet, callback](const error_code& ec, std::size_t count) {
            exchange(ec, count, callback);
        });
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write_read(const std::shared_ptr<std::string>& message, view_callback callback)
{
    if (!message)
        return;
    write(message->data(), message->size(),
          [this, message, callback = std::move(callback)](const error_code& ec, std::size_t count) {
              exchange(ec, count, callback);
          });
}

template <typename Protocol>
void async_socket_impl<Protocol>::write_read(std::string_view message, view_callback callback)
{
    write_read(message.data(), message.size(), std::move(callback));
}

template <typename Protocol>
void async_socket_impl<Protocol>::write_read(const void* data, std::size_t size, view_callback callback)
{
    // If a frame operation is in flight, write calls this with already_started and 0; exchange
    // then hands that code on with an empty view and no read starts.
    write(data, size, [this, callback = std::move(callback)](const error_code& ec, std::size_t count) {
        exchange(ec, count, callback);
    });
}

template <typename Protocol>
bool async_socket_impl<Protocol>::is_open() const
{
    return socket_->stream_socket.is_open();
}

template <typename Protocol>
boost::asio::ip::address async_socket_impl<Protocol>::address() const
{
    // The cached copy, not a query of the socket, so it still answers once the peer has dropped
    // the connection.
    return socket_->peer_endpoint.address();
}

template <typename Protocol>
std::uint16_t async_socket_impl<Protocol>::port() const
{
    return socket_->peer_endpoint.port();
}

template <typename Protocol>
void async_socket_impl<Protocol>::open(const results_type& endpoints, error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, endpoints, callback = std::move(callback)] {
        guarded(
            [&] {
                // With a time limit set, this throws when no shared pointer owns the connection;
                // guarded then reports socket_error::exception and no connect is started.
                start_timer();
                boost::asio::async_connect(
                    socket_->stream_socket, endpoints,
                    boost::asio::bind_executor(state_->strand,
                                               [this, callback](const error_code& ec, const endpoint_type& endpoint) {
                                                   guarded(
                                                       [&] {
                                                           // Stopped before the callback, which may start the
                                                           // next step: stopping afterwards would erase the
                                                           // deadline that step has just set.
                                                           stop_timer();
                                                           // An empty list counts as a failure too: Asio
                                                           // completes it with not_found.
                                                           socket_->peer_endpoint = ec ? endpoint_type() : endpoint;
                                                           callback(ec);
                                                       },
                                                       callback);
                                               }));
            },
            callback);
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::open(const endpoint_type& endpoint, error_callback callback)
{
    boost::asio::dispatch(state_->strand, [this, endpoint, callback = std::move(callback)] {
        guarded(
            [&] {
                // Unlike the list form, the endpoint stays recorded when the connect fails, so
                // address and port then name the peer that was tried.
                socket_->peer_endpoint = endpoint;
                start_timer();
                // Opens the descriptor for the endpoint's family when there is none; a
                // failure to open reaches the completion.
                socket_->stream_socket.async_connect(
                    endpoint, boost::asio::bind_executor(state_->strand, [this, callback](const error_code& ec) {
                        guarded(
                            [&] {
                                stop_timer();
                                callback(ec);
                            },
                            callback);
                    }));
            },
            callback);
    });
}

template <typename Protocol>
void async_socket_impl<Protocol>::open(const boost::asio::ip::address& address, std::uint16_t port,
                                       error_callback callback)
{
    open(endpoint_type(address, port), std::move(callback));
}

template <typename Protocol>
void async_socket_impl<Protocol>::open(std::string_view host, std::uint16_t port, error_callback callback)
{
    // The text is copied: the caller's view need not outlive the call.
    boost::asio::dispatch(state_->strand, [this, host = std::string(host), port, callback = std::move(callback)] {
        guarded(
            [&] {
                error_code not_numeric;
                const auto address = boost::asio::ip::make_address(host, not_numeric);
                if (!not_numeric) {
                    open(address, port, callback);
                    return;
                }
                // The lookup has its own deadline and the connect gets a fresh one: with a 5 s
                // limit, 4 s for each passes although the whole takes 8 s.
                start_timer();
                socket_->resolver.async_resolve(
                    host, std::to_string(port), boost::asio::ip::resolver_base::flags(),
                    boost::asio::bind_executor(state_->strand,
                                               [this, callback](const error_code& ec, const results_type& results) {
                                                   guarded(
                                                       [&] {
                                                           // Has to come before open, which runs at once on the
                                                           // strand and sets the deadline for the connect.
                                                           stop_timer();
                                                           if (ec)
                                                               callback(ec);
                                                           else
                                                               open(results, callback);
                                                       },
                                                       callback);
                                               }));
            },
            callback);
    });
}

// The member templates are defined in this source, and the header declares this instantiation
// extern. Another protocol needs its own line here, or its users will not link.
template class async_socket_impl<boost::asio::ip::tcp>;

} // namespace tav
