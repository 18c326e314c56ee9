/*
 * Opens, binds, closes and writes on a stream socket of the given protocol, in blocking and
 * asynchronous forms. A numeric host goes directly to the connect, while a name passes through the
 * resolver first. A write seals the payload into `buffer` when a key is set and otherwise sends
 * the caller's bytes as they are; a write_read starts its read only once the write has finished.
 * The asynchronous steps run on the strand and hold a shared pointer to the socket, so they need
 * one to own it.
 */
#include "net/socket_impl.h"

#include "net/socket_error.h"
#include "net/socket_impl_state.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/error.hpp>

namespace tav {

namespace {

using boost::system::error_code;

} // namespace

template <typename Protocol>
socket_impl<Protocol>::socket_impl(boost::asio::io_context& io)
    : socket(io), socket_(std::make_unique<socket_state>(io))
{
}

template <typename Protocol>
socket_impl<Protocol>::~socket_impl()
{
    // The overload with an error code is used so that a failing close cannot throw out of the
    // destructor. The virtual close is no use here, since shared_from_this fails once the last
    // owner is gone.
    error_code ignored;
    socket_->stream_socket.close(ignored);
}

template <typename Protocol>
bool socket_impl<Protocol>::open(std::string_view host, std::uint16_t port)
{
    const std::string text(host);
    // The parse doubles as the test for a numeric address: an error only means that the text is a
    // name to resolve, so it is not reported.
    error_code not_numeric;
    const auto address = boost::asio::ip::make_address(text, not_numeric);
    if (!not_numeric) {
        open(address, port);
        return true;
    }
    // No deadline covers a blocking resolution.
    const auto results =
        socket_->resolver.resolve(text, std::to_string(port), boost::asio::ip::resolver_base::flags());
    if (results.empty())
        return false;
    // Only the first address is tried; connect throws when it refuses.
    connect(*results.begin());
    return true;
}

template <typename Protocol>
void socket_impl<Protocol>::open(const boost::asio::ip::address& address, std::uint16_t port)
{
    connect(endpoint_type(address, port));
}

template <typename Protocol>
void socket_impl<Protocol>::async_open(std::string_view host, std::uint16_t port, error_callback callback)
{
    std::string text(host);
    error_code not_numeric;
    const auto address = boost::asio::ip::make_address(text, not_numeric);
    if (!not_numeric) {
        async_open(address, port, std::move(callback));
        return;
    }
    // Held by the queued step and by the resolver's completion, so the socket outlives the
    // caller's own pointer until the lookup is over.
    auto self = shared_from_this();
    start_on_strand(*state_, std::move(callback), [this, self, text = std::move(text),
                                                   port](const error_callback& callback) {
        // This deadline covers the name lookup alone; the completion stops it before the connect
        // begins.
        start_timer();
        socket_->resolver.async_resolve(
            text, std::to_string(port), boost::asio::ip::resolver_base::flags(),
            boost::asio::bind_executor(state_->strand,
                                       [this, self, callback](const error_code& ec, const auto& results) {
                                           stop_timer();
                                           try {
                                               // Every branch ends in the callback or hands it on
                                               // to async_connect. An empty result becomes
                                               // host_not_found here, where the blocking open
                                               // returns false.
                                               if (ec)
                                                   callback(ec);
                                               else if (results.empty())
                                                   callback(boost::asio::error::host_not_found);
                                               else
                                                   async_connect(*results.begin(), callback);
                                           } catch (const std::exception& e) {
                                               log_socket_exception("Invalid socket_impl async_open '%s' from %s", e,
                                                                    socket_->peer_endpoint);
                                               // An exception thrown by the callback itself also
                                               // lands here, so the callback can run a second time,
                                               // then with socket_failure_code.
                                               callback(socket_failure_code);
                                           }
                                       }));
    });
}

template <typename Protocol>
void socket_impl<Protocol>::async_open(const boost::asio::ip::address& address, std::uint16_t port,
                                       error_callback callback)
{
    async_connect(endpoint_type(address, port), std::move(callback));
}

template <typename Protocol>
void socket_impl<Protocol>::bind(std::uint16_t port)
{
    // Holds the socket: a step queued behind other work may run after its caller let go.
    boost::asio::dispatch(state_->strand, [this, self = shared_from_this(), port] {
        try {
            // An endpoint made from a protocol and a port has the wildcard address, so the bind
            // covers all local interfaces of the peer's address family.
            const endpoint_type local(socket_->peer_endpoint.protocol(), port);
            // Preset to an error that bind overwrites, so a closed socket takes the same throw and
            // log path as a failed bind.
            error_code ec = boost::asio::error::bad_descriptor;
            if (socket_->stream_socket.is_open())
                socket_->stream_socket.bind(local, ec);
            if (ec)
                throw boost::system::system_error(ec, "bind");
        } catch (const std::exception& e) {
            log_socket_exception("Invalid socket_impl bind '%s' from %s", e, socket_->peer_endpoint);
        }
    });
}

template <typename Protocol>
void socket_impl<Protocol>::cancel()
{
    end_wait_timer(*state_);
    socket_->resolver.cancel();
    // Throws the bad-descriptor error ("cancel") when closed.
    socket_->stream_socket.cancel();
}

// From outside the strand this may only queue the work, so is_open can still be true when close
// returns.
template <typename Protocol>
void socket_impl<Protocol>::close()
{
    // All of it on the strand: the deadline's expiry closes from there while the owner may
    // close from its own thread, and the timer and the resolver are not safe to touch from
    // two threads at once.
    boost::asio::dispatch(state_->strand, [this, self = shared_from_this()] {
        // Named with its class to reach the base version, which clears the connection time; a
        // plain close() would call this override again.
        socket::close();
        end_wait_timer(*state_);
        try {
            socket_->resolver.cancel();
            auto& stream = socket_->stream_socket;
            if (stream.is_open()) {
                // Closing deregisters the descriptor: what is pending on it ends as aborted.
                error_code ignored;
                // The result is ignored because the peer may already have gone, and the descriptor
                // has to be closed either way.
                stream.shutdown(Protocol::socket::shutdown_both, ignored);
                stream.close(ignored);
            }
            socket_->peer_endpoint = endpoint_type();
        } catch (const std::exception& e) {
            log_socket_exception("Invalid socket_impl close '%s' from %s", e, socket_->peer_endpoint);
        }
    });
}

template <typename Protocol>
std::size_t socket_impl<Protocol>::write(std::string_view payload)
{
    return write(payload.data(), payload.size());
}

template <typename Protocol>
std::size_t socket_impl<Protocol>::write(const void* data, std::size_t size)
{
    if (!data || size == 0)
        return 0;
    if (!has_key())
        return write_frame(data, size);
    // The sealed bytes replace whatever `buffer` held, so a view returned by an earlier read must
    // not be used after a keyed write.
    const std::size_t sealed = cipher.encrypt(data, size, buffer);
    // Nothing was sealed, so no frame goes out, and the 0 tells write_read not to wait for a
    // reply.
    if (sealed == 0)
        return 0;
    return write_frame(buffer.data(), sealed);
}

template <typename Protocol>
void socket_impl<Protocol>::async_write(const std::shared_ptr<std::string>& message, count_callback callback)
{
    if (!message || message->empty())
        return;
    // The text lives until the write is over: the frame is sent from its bytes.
    async_write(message->data(), message->size(),
                [message, callback = std::move(callback)](const error_code& ec, std::size_t count) {
                    callback(ec, count);
                });
}

template <typename Protocol>
void socket_impl<Protocol>::async_write(std::string_view payload, count_callback callback)
{
    async_write(payload.data(), payload.size(), std::move(callback));
}

template <typename Protocol>
void socket_impl<Protocol>::async_write(const void* data, std::size_t size, count_callback callback)
{
    if (!data || size == 0)
        return;
    // Keeps the socket alive while the step waits its turn on the strand. The data pointer is
    // captured bare, so the caller's bytes must last at least until they are sealed, or until the
    // callback when no key is set.
    auto self = shared_from_this();
    // Sealed on the strand: `buffer` is the strand's, as the read that may follow.
    start_on_strand(*state_, std::move(callback), [this, self, data, size](const count_callback& callback) {
        if (!has_key()) {
            async_write_frame(data, size, callback);
            return;
        }
        const std::size_t sealed = cipher.encrypt(data, size, buffer);
        // Nothing sealed: an empty frame would only be refused by the peer.
        if (sealed == 0) {
            // The enum value converts to an error code of the socket_error category, so the caller
            // sees a failure with value 7 and a count of 0.
            callback(socket_error::invalid_encryption, 0);
            return;
        }
        async_write_frame(buffer.data(), sealed, callback);
    });
}

template <typename Protocol>
std::string_view socket_impl<Protocol>::write_read(std::string_view payload)
{
    return write_read(payload.data(), payload.size());
}

template <typename Protocol>
std::string_view socket_impl<Protocol>::write_read(const void* data, std::size_t size)
{
    // Without a frame sent there is no reply to expect, and read would only wait for its deadline.
    if (!data || size == 0 || write(data, size) == 0)
        return {};
    return read();
}

template <typename Protocol>
void socket_impl<Protocol>::async_write_read(const std::shared_ptr<std::string>& message, view_callback callback)
{
    if (!message || message->empty())
        return;
    // The callback's capture of the message carries it through the write and the read, so the sent
    // bytes stay valid without help from the caller.
    async_write_read(message->data(), message->size(),
                     [message, callback = std::move(callback)](const error_code& ec, std::string_view reply) {
                         callback(ec, reply);
                     });
}

template <typename Protocol>
void socket_impl<Protocol>::async_write_read(std::string_view payload, view_callback callback)
{
    async_write_read(payload.data(), payload.size(), std::move(callback));
}

template <typename Protocol>
void socket_impl<Protocol>::async_write_read(const void* data, std::size_t size, view_callback callback)
{
    if (!data || size == 0)
        return;
    auto self = shared_from_this();
    // The reply is read from the write's completion: never both at once on `buffer`.
    async_write(data, size, [this, self, callback = std::move(callback)](const error_code& ec, std::size_t count) {
        // A failed or empty write ends the exchange here: the callback gets the write's code and
        // an empty view, and no read is started.
        if (ec || count == 0) {
            callback(ec, {});
            return;
        }
        // Only self and the callback are passed on. The reply view points into the socket's
        // buffers, so holding self keeps those bytes in existence while the callback looks at
        // them.
        async_read([self, callback](const error_code& read_ec, std::string_view reply) { callback(read_ec, reply); });
    });
}

template <typename Protocol>
bool socket_impl<Protocol>::is_open() const
{
    return socket_->stream_socket.is_open();
}

template <typename Protocol>
boost::asio::ip::address socket_impl<Protocol>::address() const
{
    return socket_->peer_endpoint.address();
}

template <typename Protocol>
std::uint16_t socket_impl<Protocol>::port() const
{
    return socket_->peer_endpoint.port();
}

// The member templates are defined in this source file, so their code is generated for other files
// only through this line; another protocol would need its own instantiation here.
template class socket_impl<boost::asio::ip::tcp>;

} // namespace tav
