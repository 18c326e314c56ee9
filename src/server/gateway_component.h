// The push gateway client: its own event loop and threads, a bounded queue of pushes waiting
// for a connection, at most `connection_limit` connections (each served by one delivery lane
// that takes the next push when its exchange ends), the pool of idle connections and the
// pending retry timers. One per process, on the owner entity. The command line sets the
// enabled flag, host, port, gateway_hash and thread count, then calls init, all on the main
// thread before start; start, stop and join come from the main thread only (the owner's start
// and stop), and only when enabled. `add` may be called from any thread and never blocks.
// The console reads the fields and size() from the main thread. Nothing here throws but
// thread creation in start.
#pragma once

#include "core/context_component.h"
#include "server/gateway_socket_pool.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class fcm_add_request;

// One push on its way: the request, and the back-off it has used so far. Touched by one
// step of its road at a time.
struct gateway_item
{
    // The longest wait between two attempts: a push that still fails is dropped.
    static constexpr std::chrono::nanoseconds max_delay{3'599'999'999'999};

    std::shared_ptr<fcm_add_request> request;
    // Makes the request when a lane takes the push, on the gateway's threads: the sealing is
    // paid there, not by the thread that hands the push over. Runs once, then is let go.
    std::function<std::shared_ptr<fcm_add_request>()> build;
    // The wait before the next attempt, counted in seconds; the component scales it by its
    // retry unit.
    std::chrono::nanoseconds delay{0};
    std::uint8_t retries = 0;

    // The next wait, 2 to the power of retries seconds: false, changing nothing, once it
    // would pass max_delay (after 12 retries).
    bool next_delay();
    // A valid request, or a builder still to run.
    bool valid() const;
    bool invalid() const { return !valid(); }
};

class gateway_component : public context_component
{
public:
    // Bit of the context's flag word set by the gateway option.
    static constexpr std::uint32_t enabled_flag = 2;
    // A reserved name that never resolves: without a configured gateway a push fails at
    // once, on the machine itself, rather than waiting on somebody else's host.
    static constexpr std::string_view default_host = "gateway.invalid";
    static constexpr std::uint16_t default_port = 1337;
    // Each connection is a descriptor and a post-quantum handshake: a few serve any burst,
    // since a lane sends its next push as soon as the reply to the last one is in.
    static constexpr std::size_t default_connection_limit = 4;
    // Pushes waiting for a lane: one room text to ten thousand devices fits.
    static constexpr std::size_t default_queue_limit = 16'384;
    // Pushes waiting out a back-off: what a dead gateway may hold.
    static constexpr std::size_t default_retry_limit = 256;

    explicit gateway_component(const std::shared_ptr<entity>& owner);
    // Stops the loop outright and joins its threads before the strand and timers go.
    ~gateway_component() override;

    // Gives the pool the configured host, port and connection limit, and the road the pinned
    // identity and the limits. Only while no lane runs (before start, or after join).
    void init() override;
    // Runs the loop on its threads; what a previous stop refused is accepted again.
    void start() override;
    // Lets the loop finish the work it has, cancels every pending retry wait, closes the
    // exchanges in flight and drops whatever is handed over from now on.
    void stop() override;
    // Joins the threads, then drops the pooled connections and the retry timers.
    void join() override;
    // The context's validity, a host and a port.
    bool valid() const override;

    // The entry point of the push builders: queues the push for delivery and returns at
    // once. A request that is not valid, or any request while the gateway is disabled or
    // stopped, is dropped without a word.
    void add(const std::shared_ptr<fcm_add_request>& request);
    // One more attempt of an item; an invalid item is logged and dropped.
    void add(const std::shared_ptr<gateway_item>& item);
    // The pushes of one text, queued together: what the full queue cannot take is dropped,
    // with one warning for the whole run of drops (until the queue drains). Dropped without a
    // word while the gateway is disabled or stopped; invalid items are skipped.
    void add(std::vector<std::shared_ptr<gateway_item>> items);

    bool disabled() const { return !has_flags(enabled_flag); }
    bool enabled() const { return has_flags(enabled_flag); }
    // Pooled connections.
    std::size_t size() const { return pool_.size(); }
    // Retry waits armed and not yet over.
    std::size_t timer_count() const;
    // Pushes waiting for a lane.
    std::size_t queued() const;
    // Pushes dropped since start for want of room: a full queue or a full set of retries.
    std::size_t dropped() const;
    gateway_socket_pool& get_pool() { return pool_; }

    // The gateway's threads for the server's: half of them, at least 1 and at most 4.
    static std::uint16_t thread_count_for(std::uint32_t server_threads);

    std::string host{default_host};
    // Raw bytes of the identity the gateway must show; empty trusts any gateway.
    std::string gateway_hash;
    std::uint16_t port = default_port;
    // One step of the back-off; the tests shorten it.
    std::chrono::nanoseconds retry_unit = std::chrono::seconds(1);
    std::size_t connection_limit = default_connection_limit;
    std::size_t queue_limit = default_queue_limit;
    std::size_t retry_limit = default_retry_limit;

private:
    struct state;

    gateway_socket_pool pool_;
    std::shared_ptr<state> state_;
};

} // namespace tav
