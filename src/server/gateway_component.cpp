#include "server/gateway_component.h"

#include "core/entity.h"
#include "core/log.h"
#include "core/loop_strand.h"
#include "core/strand_component.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_factory.h"
#include "db/sql_no_lock_wait.h"
#include "db/sql_transaction.h"
#include "db/table/fcm_token_table.h"
#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"
#include "net/handshake_socket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/bind_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <unordered_set>
#include <utility>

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
    return request ? request->valid() : static_cast<bool>(build);
}

// The delivery road. Its handlers hold it by a shared pointer, never the component: the
// component joins the loop before it goes, so no handler runs after that.
//
// Pushes wait in `queue`; each of the `lanes` (one per allowed connection) takes one, makes
// its request, sends it on a pooled or new connection and, once the reply is in, takes the
// next, so a burst never needs more connections than lanes. A lane with nothing to take goes
// idle and the next push wakes it. Failures come in runs (a gateway down fails every push
// at once), so each run is told once when it starts and once, with what it cost, when a
// reply shows the gateway back. A pooled connection may have been closed by the gateway
// while it lay idle, which is no failure: an exchange on one that ends before any byte of
// the reply goes again at once on a new connection, and only that one's failure counts.
struct gateway_component::state : std::enable_shared_from_this<gateway_component::state>
{
    using socket_ptr = std::shared_ptr<handshake_socket>;
    using item_ptr = std::shared_ptr<gateway_item>;
    using timer_ptr = std::shared_ptr<boost::asio::steady_timer>;

    state(boost::asio::io_context& io, gateway_socket_pool& pool, const std::shared_ptr<entity>& owner)
        : io(io), strand(boost::asio::make_strand(io)), pool(pool), owner(owner)
    {
    }

    boost::asio::io_context& io;
    // Only here are retry timers armed, handled and cancelled.
    loop_strand strand;
    std::unordered_set<timer_ptr> timers;
    gateway_socket_pool& pool;
    std::weak_ptr<entity> owner;
    // Set by init, before the loop runs.
    std::string gateway_hash;
    std::chrono::nanoseconds unit{std::chrono::seconds(1)};
    std::size_t queue_limit = default_queue_limit;
    std::size_t retry_limit = default_retry_limit;
    // Set by stop: from then on nothing new starts, so join cannot wait on a late retry.
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> dropped{0};

    // Guards everything below; never held while a socket is used or a line is logged.
    mutable std::mutex lock;
    std::deque<item_ptr> queue;
    // Per lane: the socket it is using (empty while it has none), so stop can end the
    // exchanges in flight, and whether it is running.
    struct lane_state
    {
        socket_ptr socket;
        bool busy = false;
        // Counts the pushes the lane took, so a late attempt cannot record its socket over
        // the one of a later push.
        std::uint64_t turn = 0;
    };
    std::vector<lane_state> lanes;
    std::size_t idle = 0;
    // Retry waits armed or about to be.
    std::size_t retries = 0;
    // Pushes the full queue turned away since it last drained.
    std::size_t queue_burst = 0;
    // The current run of failures, and the pushes it dropped.
    bool failing = false;
    bool gave_up = false;
    bool retries_full = false;
    std::size_t failed_dropped = 0;

    // With every lane at rest (before the loop runs, or after join); a count that does not
    // change leaves the lanes alone.
    void configure(std::size_t lane_count)
    {
        std::lock_guard hold(lock);
        lane_count = std::max<std::size_t>(lane_count, 1);
        if (lanes.size() == lane_count)
            return;
        lanes.assign(lane_count, {});
        idle = lanes.size();
    }

    void enqueue(std::vector<item_ptr> items)
    {
        std::vector<std::size_t> woken;
        std::size_t turned_away = 0;
        bool first_drop = false;
        {
            std::lock_guard hold(lock);
            if (stopping)
                return;
            for (auto& item : items) {
                if (queue.size() >= queue_limit) {
                    ++turned_away;
                    continue;
                }
                queue.push_back(std::move(item));
            }
            for (std::size_t lane = 0; idle != 0 && woken.size() < queue.size() && lane < lanes.size(); ++lane) {
                if (lanes[lane].busy)
                    continue;
                lanes[lane].busy = true;
                --idle;
                woken.push_back(lane);
            }
            if (turned_away != 0) {
                first_drop = queue_burst == 0;
                queue_burst += turned_away;
            }
        }
        dropped += turned_away;
        if (first_drop)
            log_message(log_level::warning, "The gateway queue is full: pushes are dropped until it drains");
        for (const auto lane : woken)
            resume(lane);
    }

    void resume(std::size_t lane)
    {
        boost::asio::post(io, [self = shared_from_this(), lane] { self->next(lane); });
    }

    // The lane's next push: made (sealed) here, on the gateway's threads, then sent.
    void next(std::size_t lane)
    {
        for (;;) {
            item_ptr item;
            std::uint64_t turn = 0;
            std::size_t drained_after = 0;
            {
                std::lock_guard hold(lock);
                if (lane >= lanes.size())
                    return;
                lanes[lane].socket.reset();
                if (stopping || queue.empty()) {
                    if (std::exchange(lanes[lane].busy, false))
                        ++idle;
                    drained_after = std::exchange(queue_burst, 0);
                } else {
                    item = std::move(queue.front());
                    queue.pop_front();
                    turn = ++lanes[lane].turn;
                }
            }
            if (!item) {
                if (drained_after != 0)
                    log_message(log_level::info, "The gateway queue drained after dropping " +
                                                     std::to_string(drained_after) + " pushes");
                return;
            }
            if (make_request(*item)) {
                attempt(lane, turn, item);
                return;
            }
        }
    }

    static bool make_request(gateway_item& item)
    {
        if (!item.request && item.build) {
            try {
                item.request = item.build();
            } catch (const std::exception& e) {
                // One recipient's key or row; the others are served.
                log_exception(log_level::info, e);
            }
            item.build = nullptr;
        }
        return item.request && item.request->valid();
    }

    // An open pooled socket is used at once, on this thread; otherwise, or when `fresh` is
    // asked, a new one is opened.
    void attempt(std::size_t lane, std::uint64_t turn, const item_ptr& item, bool fresh = false)
    {
        try {
            auto taken = [self = shared_from_this(), lane, turn, item](
                             const socket_ptr& socket, const boost::system::error_code& failure, bool reused) {
                self->send(lane, turn, item, socket, failure, reused);
            };
            auto socket = fresh ? pool.open(owner.lock(), std::move(taken)) : pool.pop(owner.lock(), std::move(taken));
            bool stopped = false;
            {
                std::lock_guard hold(lock);
                if (lanes[lane].turn == turn)
                    lanes[lane].socket = socket;
                stopped = stopping;
            }
            // A stop that came while the socket was being taken did not see it: its exchange
            // ends here, not at its time limit.
            if (stopped)
                socket->close();
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
            resume(lane);
        }
    }

    void close_sockets()
    {
        std::vector<socket_ptr> taken;
        {
            std::lock_guard hold(lock);
            for (const auto& lane : lanes)
                if (lane.socket)
                    taken.push_back(lane.socket);
        }
        for (const auto& socket : taken)
            socket->close();
    }

    void send(std::size_t lane, std::uint64_t turn, const item_ptr& item, const socket_ptr& socket,
              const boost::system::error_code& failure, bool reused)
    {
        try {
            if (!socket) {
                fail(item, "Null gateway socket for " + pool.address_text() + ": " + failure.message());
                resume(lane);
                return;
            }
            if (!gateway_hash.empty() && socket->peer_hash != gateway_hash) {
                // Not pooled: a gateway of another identity gets nothing from us again.
                log_message(log_level::error,
                            "The gateway hash has changed. Please update the hash manually or enable trusted mode.");
                socket->close();
                resume(lane);
                return;
            }
            auto frame = std::make_shared<std::string>(item->request->serialize());
            if (frame->empty()) {
                log_message(log_level::error, "Null gateway request data");
                pool.push(socket);
                resume(lane);
                return;
            }
            socket->async_write_read(frame, [self = shared_from_this(), lane, turn, item, socket, frame, reused](
                                                const boost::system::error_code& ec, std::string_view reply) {
                if (reused && self->closed_while_idle(ec, *socket)) {
                    // Nothing failed but an idle connection: the push goes again at once.
                    socket->close();
                    self->attempt(lane, turn, item, true);
                    return;
                }
                self->on_reply(item, socket, ec, reply);
                self->resume(lane);
            });
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
            resume(lane);
        }
    }

    void on_reply(const item_ptr& item, const socket_ptr& socket, const boost::system::error_code& ec,
                  std::string_view reply)
    {
        if (ec) {
            // The connection is spent; the push is not. An aborted exchange is one the
            // deadline ended (a silent gateway) or one stop ended, and fail drops the
            // latter without a word.
            socket->close();
            fail(item, exchange_failure(ec, *socket));
            return;
        }
        // A reply came back, so the connection is good whatever the reply says. The reply
        // lies in the socket's own buffer: it is read before the socket goes back to the
        // pool, where another lane may take it at once.
        handle_reply(reply);
        pool.push(socket);
        recovered();
    }

    // A pooled connection that the gateway (or the way to it) ended while it lay idle shows
    // as an exchange that ends before any byte of the reply: the gateway may well be there.
    // Not one that its time limit ended (the gateway took the push and stays silent), nor one
    // that stop ended. Runs on the socket's strand.
    bool closed_while_idle(const boost::system::error_code& ec, const handshake_socket& socket) const
    {
        return ec && !stopping && !socket.deadline_expired() && socket.received() == 0;
    }

    // What ended an exchange without a reply: the line a run of failures opens with. Runs on
    // the socket's strand, after the deadline's close if that is what ended it (which may
    // show as an end of file as well as an abort).
    static std::string exchange_failure(const boost::system::error_code& ec, const handshake_socket& socket)
    {
        if (socket.deadline_expired())
            return "The gateway did not answer within its time limit of " +
                   std::to_string(socket.time_limit.count()) + " s";
        if (ec == socket_failure_code)
            return "The gateway's reply was refused";
        return "The gateway exchange failed: " + ec.message();
    }

    void handle_reply(std::string_view reply)
    {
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

    // A failed attempt: the first of a run logs `line`, what failed, and the push
    // waits out its back-off unless that is exhausted or the retries are full; the first
    // push of a run dropped for either is told, the others counted.
    void fail(const item_ptr& item, std::string_view line)
    {
        if (stopping)
            return;
        enum class outcome { retry, given_up, full } result = outcome::retry;
        bool first = false;
        bool first_drop = false;
        {
            std::lock_guard hold(lock);
            first = !std::exchange(failing, true);
            if (!item->next_delay()) {
                result = outcome::given_up;
                first_drop = !std::exchange(gave_up, true);
                ++failed_dropped;
            } else if (retries >= retry_limit) {
                result = outcome::full;
                first_drop = !std::exchange(retries_full, true);
                ++failed_dropped;
            } else {
                ++retries;
            }
        }
        if (first && !line.empty())
            log_message(log_level::error, line);
        if (result == outcome::retry) {
            boost::asio::post(strand, [self = shared_from_this(), item] { self->arm(item); });
            return;
        }
        ++dropped;
        if (!first_drop)
            return;
        if (result == outcome::given_up)
            log_message(log_level::warning, "Failed to deliver a message to the FCM Gateway after " +
                                                std::to_string(item->retries) + " retries");
        else
            log_message(log_level::warning, "The gateway's retries are full: failed pushes are dropped");
    }

    // A reply arrived: a run of failures, if one was on, is over.
    void recovered()
    {
        std::size_t lost = 0;
        {
            std::lock_guard hold(lock);
            if (!failing)
                return;
            failing = gave_up = retries_full = false;
            lost = std::exchange(failed_dropped, 0);
        }
        log_message(log_level::info, "The gateway answers again; " + std::to_string(lost) +
                                         " pushes were dropped while it failed");
    }

    void release_retry()
    {
        std::lock_guard hold(lock);
        if (retries != 0)
            --retries;
    }

    void arm(const item_ptr& item)
    {
        if (stopping) {
            release_retry();
            return;
        }
        try {
            auto timer = std::make_shared<boost::asio::steady_timer>(io);
            timers.insert(timer);
            const auto steps = std::chrono::duration_cast<std::chrono::seconds>(item->delay).count();
            timer->expires_after(unit * steps);
            timer->async_wait(boost::asio::bind_executor(
                strand, [self = shared_from_this(), timer, item](const boost::system::error_code& ec) {
                    // A cancelled timer stays in the set, where join lets it go.
                    if (ec == boost::asio::error::operation_aborted)
                        return;
                    self->timers.erase(timer);
                    self->release_retry();
                    if (ec || self->stopping)
                        return;
                    self->enqueue({item});
                }));
        } catch (const std::exception& e) {
            release_retry();
            log_exception(log_level::error, e);
        }
    }

    // On the server strand, where the server's own writes run: one transaction for the
    // whole reply. It waits for no lock another connection holds, which would hold every
    // change queued behind it: a token dropped then is reported dead again by its next push.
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
                const sql_no_lock_wait unwaited(lease.get());
                const auto transaction = sql_create_transaction(lease.get());
                transaction->begin();
                for (const auto& token : response->tokens)
                    fcm_token_remove(lease.get(), token);
                transaction->commit();
            } catch (const std::exception& e) {
                if (!sql_busy(e))
                    log_exception(log_level::error, e);
            }
        });
    }
};

gateway_component::gateway_component(const std::shared_ptr<entity>& owner)
    : context_component(owner), pool_(get_io_context()),
      state_(std::make_shared<state>(get_io_context(), pool_, owner))
{
    state_->configure(connection_limit);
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
    pool_.max_size = std::max<std::size_t>(connection_limit, 1);
    state_->gateway_hash = gateway_hash;
    state_->unit = retry_unit;
    state_->queue_limit = queue_limit;
    state_->retry_limit = retry_limit;
    state_->configure(connection_limit);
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
    std::size_t lost = 0;
    {
        std::lock_guard hold(state_->lock);
        lost = state_->queue.size();
        state_->queue.clear();
        state_->retries = 0;
        state_->queue_burst = 0;
        state_->failing = state_->gave_up = state_->retries_full = false;
        state_->failed_dropped = 0;
        for (auto& lane : state_->lanes)
            lane = {};
        state_->idle = state_->lanes.size();
    }
    if (lost != 0)
        log_message(log_level::info, "The gateway stopped with " + std::to_string(lost) + " pushes queued");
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
    state_->enqueue({item});
}

void gateway_component::add(std::vector<std::shared_ptr<gateway_item>> items)
{
    if (disabled() || state_->stopping)
        return;
    std::erase_if(items, [](const auto& item) { return !item || item->invalid(); });
    if (!items.empty())
        state_->enqueue(std::move(items));
}

std::size_t gateway_component::timer_count() const
{
    std::lock_guard hold(state_->lock);
    return state_->retries;
}

std::size_t gateway_component::queued() const
{
    std::lock_guard hold(state_->lock);
    return state_->queue.size();
}

std::size_t gateway_component::dropped() const
{
    return state_->dropped;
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
