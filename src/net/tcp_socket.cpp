/*
 * Sends and receives length-prefixed frames over a stream socket, in a blocking and a callback
 * form of read, write and connect. The blocking calls hand their steps to the strand through
 * wait_on_strand and sleep on a future until a completion settles it; the callback forms go
 * through start_on_strand. In both, the timer is started before a network operation and stopped
 * first thing in its completion, which runs on the strand. Header and payload pass in turn through
 * read_buffer, so one read must be finished, and its view used, before the next begins.
 */
#include "net/tcp_socket.h"

#include "core/clock.h"
#include "core/context_component.h"
#include "core/exception.h"
#include "net/socket_impl_state.h"
#include "net/tcp_message_header.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tav {

namespace {

using boost::system::error_code;

// What a blocking call's steps on the strand hand to the caller's thread: the value, or what
// failed. It crosses as a value and the caller makes the exception: an exception object
// handed across threads is freed by whichever thread lets go of it last, and the count that
// orders that free after the catcher's reads is kept inside libstdc++, where ThreadSanitizer
// cannot see it.
template <typename T>
struct outcome
{
    // Value-initialised, so an outcome that carries a failure still holds a defined 0 or false.
    T value{};
    error_code error;
    // The network step that failed ("read", "write", "connect", "open", "set_option"), null
    // when none did.
    const char* step = nullptr;
    // What anything else thrown while starting said.
    std::optional<std::string> failure;
};

// A promise can be settled once; a second set_value throws std::future_error. That is why the
// completions return straight after calling fail or succeed.
template <typename T>
void succeed(std::promise<outcome<T>>& done, T value)
{
    outcome<T> result;
    result.value = std::move(value);
    done.set_value(std::move(result));
}

// Only the pointer crosses to the other thread, so step must be a string that lives as long as the
// program, as the literals passed here do. It must not be null either: wait_on_strand recognises a
// network failure by it.
template <typename T>
void fail(std::promise<outcome<T>>& done, const error_code& ec, const char* step)
{
    outcome<T> result;
    result.error = ec;
    result.step = step;
    done.set_value(std::move(result));
}

// Something other than a network step failed as the call started.
template <typename T>
void fail_to_start(std::promise<outcome<T>>& done, std::string why)
{
    // The step stays null, which sends wait_on_strand on to its check of failure.
    outcome<T> result;
    result.failure = std::move(why);
    done.set_value(std::move(result));
}

} // namespace

template <typename T, typename Start>
T tcp_socket::wait_on_strand(Start start)
{
    // The completions need the strand: waiting on it from inside would never end.
    if (running_in_strand())
        throw std::logic_error("A blocking socket call on the socket's own strand");
    // Shared because the completions run after the starting lambda has returned, and because a
    // promise cannot be copied while the handlers hold copies of the pointer.
    auto done = std::make_shared<std::promise<outcome<T>>>();
    auto result = done->get_future();
    boost::asio::dispatch(state_->strand, [done, start = std::move(start)]() mutable {
        // The waiting caller holds a share of the promise too, so the promise would never be
        // destroyed and broken: without these catches a start that throws would leave the caller
        // waiting forever, and the exception would leave through the event loop.
        try {
            start(done);
        } catch (const std::exception& e) {
            fail_to_start(*done, e.what());
        } catch (...) {
            fail_to_start(*done, "A blocking socket call failed to start");
        }
    });
    // Blocks until a completion or one of the catches above settles the promise. The value means
    // something only when both step and failure are unset, hence the two checks before it is
    // returned.
    auto [value, error, step, failure] = result.get();
    if (step)
        throw boost::system::system_error(error, step);
    if (failure)
        throw exception(std::move(*failure));
    return value;
}

tcp_socket::tcp_socket(boost::asio::io_context& io) : socket_impl(io) {}

tcp_socket::tcp_socket(const std::shared_ptr<entity>& owner) : socket_impl(get_local_io_context(owner)) {}

tcp_socket::~tcp_socket() = default;

void tcp_socket::reset()
{
    socket::reset();
    read_buffer.clear();
}

// The view owns nothing. Unkeyed it points into read_buffer, keyed into buffer, and a later read
// overwrites those bytes, so a caller that needs them longer has to copy them.
std::string_view tcp_socket::payload_view(std::size_t size)
{
    if (!has_key())
        return {read_buffer.data(), size};
    // Under 28 bytes nothing was sealed: opens to nothing.
    const std::size_t opened = cipher.decrypt(read_buffer.data(), size, buffer);
    return {buffer.data(), opened};
}

std::string_view tcp_socket::read()
{
    // The handlers hold self beside this, which keeps the socket alive until the last of them is
    // gone.
    auto self = shared_from_this();
    // The payload's length, 0 for a refused one.
    const std::size_t count = wait_on_strand<std::size_t>([this, self](const auto& done) {
        // The buffer's size is what tells async_read how much to wait for: it completes once all 4
        // header bytes are in, or with an error.
        read_buffer.resize(tcp_message_header::header_size());
        start_timer();
        boost::asio::async_read(
            socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
            boost::asio::bind_executor(state_->strand, [this, self, done](const error_code& ec, std::size_t got) {
                stop_timer();
                if (ec)
                    return fail(*done, ec, "read");
                // The length has to be taken out before the resize below reuses the same storage
                // for the payload. Header bytes 00 00 01 00 give 256, and the payload read then
                // waits for exactly 256 bytes. Checking the limit first keeps a peer from making
                // the buffer grow past 1,048,576 bytes.
                const std::uint32_t size = tcp_message_header::parse(read_buffer.data(), got);
                if (tcp_message_header::invalid(size))
                    return succeed(*done, std::size_t{0});
                read_buffer.resize(size);
                // The payload is timed afresh, apart from the header.
                start_timer();
                boost::asio::async_read(
                    socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
                    boost::asio::bind_executor(state_->strand,
                                               [this, self, done](const error_code& ec, std::size_t count) {
                                                   stop_timer();
                                                   if (ec)
                                                       return fail(*done, ec, "read");
                                                   // At least 1 here, since a length of 0 was refused
                                                   // above; that leaves 0 free to stand for a refused
                                                   // frame.
                                                   succeed(*done, count);
                                               }));
            }));
    });
    // The strand's part is over, and the payload is opened on the caller's thread, so an exception
    // from the cipher goes straight to the caller.
    if (count == 0)
        return {};
    return payload_view(count);
}

void tcp_socket::async_read(view_callback callback)
{
    auto self = shared_from_this();

    // A tag that does not verify, a failed allocation or a callback that throws: logged,
    // then the callback hears socket_failure_code.
    auto report = [this](const view_callback& callback, auto&& step) {
        // Guards the bodies of the completions, which run after start_on_strand's own handling of
        // the start is over. Capturing this alone is enough because the handlers that hold a copy
        // of report also hold self.
        try {
            step();
        } catch (const std::exception& e) {
            log_socket_exception("Invalid TCP async_read '%s' from %s", e, socket_->peer_endpoint);
            callback(socket_failure_code, {});
        }
    };

    start_on_strand(*state_, std::move(callback), [this, self, report](const view_callback& callback) {
        read_buffer.resize(tcp_message_header::header_size());
        received_ = 0;
        start_timer();
        boost::asio::async_read(
            socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
            boost::asio::bind_executor(
                state_->strand, [this, self, report, callback](const error_code& ec, std::size_t got) {
                    stop_timer();
                    // Recorded before the error is looked at, so a partial header counts: a
                    // connection closed after 3 bytes leaves 3.
                    received_ = got;
                    report(callback, [&] {
                        if (ec || got == 0) {
                            callback(ec, {});
                            return;
                        }
                        const std::uint32_t size = tcp_message_header::parse(read_buffer.data(), got);
                        if (tcp_message_header::invalid(size)) {
                            callback(socket_failure_code, {});
                            return;
                        }
                        read_buffer.resize(size);
                        start_timer();
                        boost::asio::async_read(
                            socket_->stream_socket, boost::asio::buffer(read_buffer.data(), read_buffer.size()),
                            boost::asio::bind_executor(state_->strand, [this, self, report, callback](
                                                                           const error_code& ec, std::size_t count) {
                                stop_timer();
                                // Added to the header's bytes: a whole 256-byte payload makes 260,
                                // one cut off after 100 bytes makes 104.
                                received_ += count;
                                // Wrapped again because this completion runs later, when the outer
                                // report has long returned and its try no longer covers anything.
                                report(callback, [&] {
                                    if (ec || count == 0)
                                        callback(ec, {});
                                    else
                                        callback(ec, payload_view(count));
                                });
                            }));
                    });
                }));
    });
}

// Runs the asynchronous form and waits for it. As the caller is blocked until the completion, data
// stays valid without a copy.
std::size_t tcp_socket::write_frame(const void* data, std::size_t size)
{
    auto self = shared_from_this();
    return wait_on_strand<std::size_t>([this, self, data, size](const auto& done) {
        // A start-up error that start_on_strand hands to this callback settles the promise as
        // well, and is thrown under the name "write".
        async_write_frame(data, size, [done](const error_code& ec, std::size_t count) {
            if (ec)
                return fail(*done, ec, "write");
            succeed(*done, count);
        });
    });
}

// The payload is not copied, so data must stay valid until the callback runs. The count includes
// the header: a 10-byte payload written whole reports 14.
void tcp_socket::async_write_frame(const void* data, std::size_t size, count_callback callback)
{
    auto self = shared_from_this();
    start_on_strand(*state_, std::move(callback), [this, self, data, size](const count_callback& callback) {
        received_ = 0;
        // async_write refers to these bytes without owning them; the completion's copy of the
        // pointer keeps them alive until the write ends.
        auto header =
            std::make_shared<std::string>(tcp_message_header::to_string(static_cast<std::uint32_t>(size)));
        // One write sends both pieces in this order, with no need to join them in a new buffer.
        // The array itself may be local, as async_write copies the descriptors of the buffers.
        const std::array<boost::asio::const_buffer, 2> buffers{boost::asio::buffer(*header),
                                                               boost::asio::buffer(data, size)};
        start_timer();
        boost::asio::async_write(
            socket_->stream_socket, buffers,
            boost::asio::bind_executor(state_->strand,
                                       [this, self, header, callback](const error_code& ec, std::size_t count) {
                                           stop_timer();
                                           callback(ec, count);
                                       }));
    });
}

// Has to run on the strand, since closing the old descriptor also cancels operations still pending
// on it. The step names returned are literals, as fail requires.
const char* tcp_socket::prepare_connect(const endpoint_type& endpoint, boost::system::error_code& error)
{
    auto& stream = socket_->stream_socket;
    if (stream.is_open()) {
        // Shutting down a descriptor that never connected, or whose peer has gone, gives an error;
        // that must not stand in the way of the new connection.
        error_code ignored;
        stream.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        stream.close(ignored);
    }
    socket_->peer_endpoint = endpoint;
    deadline_expired_.store(false);
    // Opened here rather than left to async_connect, because an option can only be set on an open
    // descriptor. The endpoint's protocol selects IPv4 or IPv6.
    if (stream.open(endpoint.protocol(), error); error)
        return "open";
    if (stream.set_option(boost::asio::socket_base::reuse_address(true), error); error)
        return "set_option";
    return nullptr;
}

void tcp_socket::connect(const endpoint_type& endpoint)
{
    auto self = shared_from_this();
    // The bool is a placeholder, as outcome needs a value type; success is told by returning
    // without a throw.
    wait_on_strand<bool>([this, self, endpoint](const auto& done) {
        error_code error;
        if (const char* step = prepare_connect(endpoint, error))
            return fail(*done, error, step);
        start_timer();
        socket_->stream_socket.async_connect(
            endpoint, boost::asio::bind_executor(state_->strand, [this, self, done](const error_code& ec) {
                stop_timer();
                if (ec)
                    return fail(*done, ec, "connect");
                // Set before the promise is settled, so the caller finds the new time as soon as
                // connect returns.
                connected_time = system_nanoseconds();
                succeed(*done, true);
            }));
    });
}

void tcp_socket::async_connect(const endpoint_type& endpoint, error_callback callback)
{
    auto self = shared_from_this();
    // The endpoint is captured by value: the caller may have returned, and its own copy be gone,
    // before the strand gets to this.
    start_on_strand(*state_, std::move(callback), [this, self, endpoint](const error_callback& callback) {
        // Thrown rather than called back here: start_on_strand hands a thrown error to the
        // callback once, and a callback that throws would be called again.
        error_code error;
        if (const char* step = prepare_connect(endpoint, error))
            throw boost::system::system_error(error, step);
        start_timer();
        socket_->stream_socket.async_connect(
            endpoint, boost::asio::bind_executor(state_->strand, [this, self, callback](const error_code& ec) {
                stop_timer();
                connected_time = system_nanoseconds();
                callback(ec);
            }));
    });
}

void tcp_socket::remote_endpoint()
{
    // Asked first because it throws when there is no peer, which leaves both the recorded endpoint
    // and connected_time as they were.
    socket_->peer_endpoint = socket_->stream_socket.remote_endpoint();
    connected_time = system_nanoseconds();
}

} // namespace tav
