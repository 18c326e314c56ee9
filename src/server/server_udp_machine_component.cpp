#include "server/server_udp_machine_component.h"

#include "db/table/config_component.h"
#include "core/entity.h"
#include "core/exception.h"
#include "core/hex.h"
#include "core/log_format.h"
#include "crypto/encrypted_packet.h"
#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_type.h"
#include "net/endpoint_text.h"
#include "net/socket_error_packet.h"
#include "net/socket_session.h"
#include "net/udp_packet_view.h"
#include "server/user_component.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <shared_mutex>
#include <sstream>
#include <system_error>

namespace tav {

namespace {

// Datagrams handed to the kernel per system call; a larger fan-out takes several calls.
constexpr std::size_t send_batch_size = 64;

bool cancelled(const boost::system::error_code& ec)
{
    return ec == boost::asio::error::operation_aborted;
}

void log_send_failure(const std::string& reason)
{
    log_format(log_level::error, "UDP invalid async_write '%s'", reason);
}

std::string text(const udp_endpoint& endpoint)
{
    return endpoint_text(endpoint.address(), endpoint.port());
}

std::string type_text(const std::shared_ptr<data>& message)
{
    if (!message)
        return {};
    std::ostringstream out;
    out << data_type{message->type};
    return out.str();
}

// The plaintext, or empty when the tag does not verify: the cipher throws then, which here
// is an ordinary outcome of hostile input.
std::string open_datagram(aes_gcm& key, const std::string& datagram)
{
    try {
        return key.decrypt_with_header(datagram.data(), datagram.size(), udp_packet_view::session_id_size);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

struct server_udp_machine_component::socket_state
{
    explicit socket_state(boost::asio::io_context& io) : socket(io) { buffer.fill(0); }

    boost::asio::ip::udp::socket socket;
    // Touched only by the outstanding receive and by close, both on the machine's strand.
    std::array<char, receive_buffer_bytes> buffer;
    udp_endpoint sender;
    // The socket's descriptor for sends from any thread, -1 while closed. Open and close
    // change it under the exclusive lock; a sender holds the shared lock for its system call,
    // so the descriptor is never closed, and perhaps reused, under a send.
    std::shared_mutex send_mutex;
    int descriptor = -1;
    // Sends waiting on the strand for the socket to drain. While any wait, later sends join
    // them, so a thread's datagrams leave in the order it gave them.
    std::atomic<std::size_t> queued{0};
};

server_udp_machine_component::server_udp_machine_component(const std::shared_ptr<entity>& owner)
    : server_machine_component(owner), socket_(std::make_unique<socket_state>(io_context_))
{
}

server_udp_machine_component::~server_udp_machine_component()
{
    boost::system::error_code ignored;
    if (socket_->socket.is_open())
        socket_->socket.close(ignored);
}

std::shared_ptr<const server_udp_machine_component> server_udp_machine_component::self() const
{
    return std::static_pointer_cast<const server_udp_machine_component>(shared_from_this());
}

void server_udp_machine_component::open()
{
    auto& socket = socket_->socket;
    open_failure_.reset();
    try {
        const auto owner = get_entity();
        const auto config = owner ? owner->get<config_component>() : nullptr;
        if (!config)
            throw exception("Missing config_component");
        const boost::asio::ip::udp::endpoint endpoint(boost::asio::ip::address_v6::any(), config->port);
        const std::string address = any_address(config->port);
        constexpr std::string_view udp_socket = "UDP socket";
        boost::system::error_code error;
        socket.open(endpoint.protocol(), error);
        check_open_step(error, udp_socket, "open for", address);
        // No SO_REUSEADDR: on UDP it would let the server share a port another process
        // holds, each taking some of the other's datagrams, where a start must fail instead.
        // Dual stack: IPv4 clients arrive as mapped addresses on the same socket.
        socket.set_option(boost::asio::ip::v6_only(false), error);
        check_open_step(error, udp_socket, "be set up for", address);
        socket.bind(endpoint, error);
        check_open_step(error, udp_socket, "bind", address);
        {
            std::unique_lock lock(socket_->send_mutex);
            socket_->descriptor = socket.native_handle();
        }
        async_receive();
    } catch (const std::exception& e) {
        // Whoever started the machine tells it: a server without its voice must not run on.
        open_failure_ = e.what();
        {
            std::unique_lock lock(socket_->send_mutex);
            socket_->descriptor = -1;
        }
        boost::system::error_code ignored;
        socket.close(ignored);
    }
    // Whoever asked to be told hears that the socket is bound now, or never will be.
    run_start_handler();
}

void server_udp_machine_component::close()
{
    try {
        auto& socket = socket_->socket;
        {
            std::unique_lock lock(socket_->send_mutex);
            socket_->descriptor = -1;
        }
        if (socket.is_open()) {
            boost::system::error_code ignored;
            socket.shutdown(boost::asio::socket_base::shutdown_both, ignored);
            socket.close(ignored);
        }
        socket_->buffer.fill(0);
        socket_->sender = udp_endpoint();
        run_stop_handler();
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

std::uint16_t server_udp_machine_component::local_port() const
{
    boost::system::error_code ec;
    const auto endpoint = socket_->socket.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void server_udp_machine_component::async_receive()
{
    auto machine = std::static_pointer_cast<server_udp_machine_component>(shared_from_this());
    socket_->socket.async_receive_from(
        boost::asio::buffer(socket_->buffer), socket_->sender,
        boost::asio::bind_executor(strand_, [machine](const boost::system::error_code& ec, std::size_t size) {
            machine->on_receive(ec, size);
        }));
}

void server_udp_machine_component::on_receive(const boost::system::error_code& ec, std::size_t size)
{
    // A closed socket ends the loop.
    if (cancelled(ec) || !socket_->socket.is_open())
        return;
    const auto sender = socket_->sender;
    try {
        if (ec) {
            if (size != 0)
                log_format(log_level::error, "UDP async_read error '%s' from %s (%llu bytes)", ec.message(),
                           text(sender), static_cast<unsigned long long>(size));
        } else if (size >= udp_packet_view::min_size && size <= udp_packet_view::max_size) {
            // A copy, so the next datagram can be received while this one is processed.
            auto datagram = std::make_shared<const std::string>(socket_->buffer.data(), size);
            boost::asio::post(io_context_, [machine = self(), sender, datagram] {
                try {
                    machine->async_read(sender, datagram);
                } catch (const std::exception& e) {
                    log_format(log_level::error, "UDP async_read exception '%s' from %s (%llu bytes)", e.what(),
                               text(sender), static_cast<unsigned long long>(datagram->size()));
                }
            });
        }
    } catch (const std::exception& e) {
        log_format(log_level::error, "UDP async_read exception '%s' from %s (%llu bytes)", e.what(), text(sender),
                   static_cast<unsigned long long>(size));
    }
    try {
        async_receive();
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

void server_udp_machine_component::async_read(const udp_endpoint& sender,
                                              const std::shared_ptr<const std::string>& datagram) const
{
    try {
        read(sender, *datagram);
    } catch (const std::exception& e) {
        // Mostly a sealed frame that does not unpack, which a session's holder can send at will.
        log_bounded(log_level::error, "UDP read exception", "UDP read exception '%s' (from %s)", e.what(),
                    text(sender));
    }
}

void server_udp_machine_component::read(const udp_endpoint& sender, const std::string& datagram) const
{
    const auto size = static_cast<unsigned long long>(datagram.size());
    const udp_packet_view view(datagram.data(), datagram.size());
    if (!view.valid()) {
        log_format(log_level::error, "UDP invalid request from %s (%llu bytes)", text(sender), size);
        return;
    }

    const auto session = get_session(view.session_id());
    if (!session) {
        async_write(sender, socket_error::invalid_session);
        if (admit_bad_datagram())
            log_format(log_level::error, "UDP invalid session '%s' from %s (%llu bytes)",
                       to_hex(view.session_id().data(), view.session_id().size()), text(sender), size);
        return;
    }

    const std::string plaintext = open_datagram(session->cipher, datagram);
    if (plaintext.empty()) {
        if (admit_bad_datagram())
            log_format(log_level::error, "UDP invalid decryption from %s (%llu bytes)", text(sender), size);
        return;
    }

    const auto message = make_data(plaintext);
    if (!message || message->invalid()) {
        log_bounded(log_level::error, "UDP invalid data", "UDP invalid data '%s' from %s (%llu bytes)",
                    type_text(message), text(sender), static_cast<unsigned long long>(plaintext.size()));
        return;
    }
    message->validate();

    const auto user = session->session_entity;
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (is_banned(message->sender_id, profile.get())) {
        log_bounded(log_level::audit, "UDP Banned", "UDP Banned, %s, %s, %s, %s, %llu",
                    to_hex(&message->sender_id, sizeof message->sender_id), text(sender),
                    log_escaped(profile ? profile->get_name() : std::string()),
                    profile ? profile->get_hash_base58() : std::string(), size);
        return;
    }
    // The same rule as every TCP request: a user blacklisted, or not whitelisted on a private
    // server, since its handshake neither relays voice nor keeps its session alive.
    if (!authorized(user)) {
        log_bounded(log_level::audit, "UDP Unauthorized", "UDP Unauthorized, %s, %s, %s, %llu", text(sender),
                    log_escaped(profile ? profile->get_name() : std::string()),
                    profile ? profile->get_hash_base58() : std::string(), size);
        return;
    }

    session->update();

    const auto owner = get_entity();
    const auto dispatcher = owner ? owner->get<command_component>() : nullptr;
    if (!dispatcher)
        throw exception("Missing command_component");
    const auto reply = dispatcher->execute_udp(user, session->connection, sender, message);
    if (!reply)
        return;
    const std::string bytes = reply->serialize();
    if (auto packet = make_encrypted_packet(session->cipher, bytes.data(), bytes.size()))
        async_write(sender, std::move(packet));
}

bool server_udp_machine_component::admit_bad_datagram() const
{
    ++bad_datagrams_;
    return log_admit(log_level::error, bad_datagram_kind);
}

void server_udp_machine_component::async_write(const udp_endpoint& endpoint,
                                               const std::shared_ptr<const std::string>& packet) const
{
    async_write(std::span<const udp_endpoint>(&endpoint, 1), packet);
}

void server_udp_machine_component::async_write(std::span<const udp_endpoint> endpoints,
                                               const std::shared_ptr<const std::string>& packet) const
{
    if (!packet)
        return;
    for (auto i = write_now(endpoints, *packet); i < endpoints.size(); ++i)
        write_queued(endpoints[i], packet);
}

std::size_t server_udp_machine_component::write_now(std::span<const udp_endpoint> endpoints,
                                                    const std::string& packet) const
{
    std::shared_lock lock(socket_->send_mutex);
    if (socket_->descriptor < 0 || socket_->queued.load() != 0)
        return 0;
    // Every datagram of the batch carries the same bytes; the kernel only reads them.
    iovec bytes{const_cast<char*>(packet.data()), packet.size()};
    std::array<mmsghdr, send_batch_size> batch; // only the entries of a call are filled
    std::size_t done = 0;
    while (done < endpoints.size()) {
        const auto count = std::min(batch.size(), endpoints.size() - done);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& endpoint = endpoints[done + i];
            batch[i] = mmsghdr{};
            auto& header = batch[i].msg_hdr;
            header.msg_name = const_cast<sockaddr*>(endpoint.data());
            header.msg_namelen = static_cast<socklen_t>(endpoint.size());
            header.msg_iov = &bytes;
            header.msg_iovlen = 1;
        }
        const int sent = ::sendmmsg(socket_->descriptor, batch.data(), static_cast<unsigned>(count),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        const int error = errno;
        if (sent == 0 || error == EAGAIN || error == EWOULDBLOCK)
            break;
        if (error == EINTR)
            continue;
        // Only the batch's first datagram failed (an address the socket cannot reach): it is
        // dropped as any failed send is, and the others go on.
        log_send_failure(std::system_category().message(error));
        ++done;
    }
    return done;
}

void server_udp_machine_component::write_queued(const udp_endpoint& endpoint,
                                                const std::shared_ptr<const std::string>& packet) const
{
    socket_->queued.fetch_add(1);
    auto machine = self();
    // Counts the send out when it completes, or when its handler is dropped unrun with a
    // stopped loop, so that a restarted loop sends from the calling threads again.
    std::shared_ptr<void> ticket(nullptr, [machine](void*) { machine->socket_->queued.fetch_sub(1); });
    // The socket takes one asynchronous operation at a time: every queued send starts on the
    // machine's strand.
    boost::asio::post(strand_, [machine, endpoint, packet, ticket = std::move(ticket)]() mutable {
        auto& socket = machine->socket_->socket;
        socket.async_send_to(boost::asio::buffer(*packet), endpoint,
                             [packet, ticket = std::move(ticket)](const boost::system::error_code& ec, std::size_t) {
                                 if (ec && !cancelled(ec))
                                     log_send_failure(ec.message());
                             });
    });
}

void server_udp_machine_component::async_write(const udp_endpoint& endpoint, socket_error code) const
{
    async_write(endpoint, std::make_shared<const std::string>(make_socket_error_packet(code)));
}

} // namespace tav
