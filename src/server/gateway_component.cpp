#include "server/gateway_component.h"

#include "core/entity.h"
#include "core/log.h"
#include "core/strand_component.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_transaction.h"
#include "db/table/fcm_token_table.h"
#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"
#include "net/handshake_socket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_set>

namespace tav {

bool gateway_item::next_delay()
{
    const auto seconds = static_cast<std::uint64_t>(std::pow(2.0, retries));
    const std::chrono::nanoseconds next = std::chrono::seconds(seconds);
    if (next > max_delay)
        return false;
    delay = next;
    ++retries;
    return true;
}

bool gateway_item::valid() const
{
    return request && request->valid();
}

// The delivery road. Its handlers hold it by a shared pointer, never the component: the
// component joins the loop before it goes, so no handler runs after that.
struct gateway_component::state : std::enable_shared_from_this<gateway_component::state>
{
    using socket_ptr = std::shared_ptr<handshake_socket>;
    using timer_ptr = std::shared_ptr<boost::asio::steady_timer>;

    state(boost::asio::io_context& io, gateway_socket_pool& pool, const std::shared_ptr<entity>& owner)
        : strand(io), pool(pool), owner(owner)
    {
    }

    // Every attempt starts here, and only here are retry timers armed, handled and cancelled.
    boost::asio::io_context::strand strand;
    std::unordered_set<timer_ptr> timers;
    // The timers' waits not yet run, readable from any thread.
    std::atomic<std::size_t> armed{0};
    gateway_socket_pool& pool;
    std::weak_ptr<entity> owner;
    // Set by init, before the loop runs.
    std::string gateway_hash;
    std::chrono::nanoseconds unit{std::chrono::seconds(1)};
    // Set by stop: from then on nothing new starts, so join cannot wait on a late retry.
    std::atomic<bool> stopping{false};

    // The sockets handed out by the pool, so stop can end the exchanges in flight.
    std::mutex sockets_lock;
    std::set<std::weak_ptr<handshake_socket>, std::owner_less<std::weak_ptr<handshake_socket>>> sockets;

    void post(const std::shared_ptr<gateway_item>& item)
    {
        boost::asio::post(strand, [self = shared_from_this(), item] { self->attempt(item); });
    }

    void attempt(const std::shared_ptr<gateway_item>& item)
    {
        if (stopping)
            return;
        try {
            auto socket = pool.pop(owner.lock(), [self = shared_from_this(), item](const socket_ptr& socket) {
                self->send(item, socket);
            });
            track(socket);
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }

    void track(const socket_ptr& socket)
    {
        std::lock_guard hold(sockets_lock);
        std::erase_if(sockets, [](const auto& weak) { return weak.expired(); });
        sockets.insert(socket);
    }

    void close_sockets()
    {
        std::set<std::weak_ptr<handshake_socket>, std::owner_less<std::weak_ptr<handshake_socket>>> taken;
        {
            std::lock_guard hold(sockets_lock);
            taken.swap(sockets);
        }
        for (const auto& weak : taken)
            if (const auto socket = weak.lock())
                socket->close();
    }

    void send(const std::shared_ptr<gateway_item>& item, const socket_ptr& socket)
    {
        try {
            if (!socket) {
                log_message(log_level::error, "Null gateway socket");
                retry(item);
                return;
            }
            if (!gateway_hash.empty() && socket->peer_hash != gateway_hash) {
                // Not pooled: a gateway of another identity gets nothing from us again.
                log_message(log_level::error,
                            "The gateway hash has changed. Please update the hash manually or enable trusted mode.");
                socket->close();
                return;
            }
            if (item->invalid()) {
                log_message(log_level::error, "Invalid gateway request");
                pool.push(socket);
                return;
            }
            auto frame = std::make_shared<std::string>(item->request->serialize());
            if (frame->empty()) {
                log_message(log_level::error, "Null gateway request data");
                pool.push(socket);
                return;
            }
            socket->async_write_read(frame, [self = shared_from_this(), item, socket, frame](
                                                const boost::system::error_code& ec, std::string_view reply) {
                self->on_reply(item, socket, ec, reply);
            });
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }

    void on_reply(const std::shared_ptr<gateway_item>& item, const socket_ptr& socket,
                  const boost::system::error_code& ec, std::string_view reply)
    {
        if (ec) {
            // The connection is spent; the push is not. An aborted exchange is one the
            // deadline ended (a silent gateway) or one stop ended, and retry drops the
            // latter.
            socket->close();
            retry(item);
            return;
        }
        // A reply came back, so the connection is good whatever the reply says.
        pool.push(socket);
        try {
            if (reply.empty()) {
                log_message(log_level::error, "Null gateway response data");
                return;
            }
            const auto response = make_fcm_add_response(reply);
            if (!response) {
                log_message(log_level::error, "Null gateway response");
                return;
            }
            if (response->invalid()) {
                log_message(log_level::error, "Invalid gateway response");
                return;
            }
            if (!response->empty())
                remove_dead_tokens(response);
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }

    void retry(const std::shared_ptr<gateway_item>& item)
    {
        if (stopping)
            return;
        if (!item->next_delay()) {
            log_message(log_level::warning, "Failed to deliver a message to the FCM Gateway after " +
                                                std::to_string(item->retries) + " retries");
            return;
        }
        boost::asio::post(strand, [self = shared_from_this(), item] { self->arm(item); });
    }

    void arm(const std::shared_ptr<gateway_item>& item)
    {
        if (stopping)
            return;
        try {
            auto timer = std::make_shared<boost::asio::steady_timer>(strand.context());
            timers.insert(timer);
            ++armed;
            const auto steps = std::chrono::duration_cast<std::chrono::seconds>(item->delay).count();
            timer->expires_after(unit * steps);
            timer->async_wait(boost::asio::bind_executor(
                strand, [self = shared_from_this(), timer, item](const boost::system::error_code& ec) {
                    // A cancelled timer stays in the set, where join lets it go.
                    if (ec == boost::asio::error::operation_aborted)
                        return;
                    self->timers.erase(timer);
                    --self->armed;
                    if (ec || self->stopping)
                        return;
                    self->post(item);
                }));
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }

    // On the server strand, where the server's own writes run: one transaction for the
    // whole reply.
    void remove_dead_tokens(const std::shared_ptr<fcm_add_response>& response)
    {
        const auto root = owner.lock();
        const auto server = root ? root->get<strand_component>() : nullptr;
        if (!server) {
            log_message(log_level::error, "Null server strand for the dead gateway tokens");
            return;
        }
        boost::asio::post(server->get_strand(), [response] {
            try {
                sql_connection_proxy lease;
                const auto transaction = sql_create_transaction(lease.get());
                transaction->begin();
                for (const auto& token : response->tokens)
                    fcm_token_remove(lease.get(), token);
                transaction->commit();
            } catch (const std::exception& e) {
                log_exception(log_level::error, e);
            }
        });
    }
};

gateway_component::gateway_component(const std::shared_ptr<entity>& owner)
    : context_component(owner), pool_(get_io_context()),
      state_(std::make_shared<state>(get_io_context(), pool_, owner))
{
}

gateway_component::~gateway_component()
{
    get_io_context().stop();
    context_component::join();
}

void gateway_component::init()
{
    pool_.host = host;
    pool_.port = port;
    state_->gateway_hash = gateway_hash;
    state_->unit = retry_unit;
}

void gateway_component::start()
{
    state_->stopping = false;
    context_component::start();
}

void gateway_component::stop()
{
    state_->stopping = true;
    context_component::stop();
    // A timer may not be touched from two threads at once, so the cancel goes to the strand.
    // A pending wait keeps the loop running until it has run; with the loop not running no
    // wait is pending and the queued cancel has nothing to do.
    boost::asio::post(state_->strand, [s = state_] {
        for (const auto& timer : s->timers)
            timer->cancel();
    });
    state_->close_sockets();
}

void gateway_component::join()
{
    context_component::join();
    state_->close_sockets();
    pool_.clear();
    state_->timers.clear();
    state_->armed = 0;
}

bool gateway_component::valid() const
{
    return context_component::valid() && !host.empty() && port != 0;
}

void gateway_component::add(const std::shared_ptr<fcm_add_request>& request)
{
    if (!request || !request->valid() || disabled() || state_->stopping)
        return;
    auto item = std::make_shared<gateway_item>();
    item->request = request;
    add(item);
}

void gateway_component::add(const std::shared_ptr<gateway_item>& item)
{
    if (!item || item->invalid()) {
        log_message(log_level::error, "Invalid gateway request");
        return;
    }
    state_->post(item);
}

std::size_t gateway_component::timer_count() const
{
    return state_->armed;
}

std::uint16_t gateway_component::thread_count_for(std::uint32_t server_threads)
{
    if (server_threads < 2)
        return 1;
    if (server_threads > 9)
        return 4;
    return static_cast<std::uint16_t>(server_threads / 2);
}

} // namespace tav
