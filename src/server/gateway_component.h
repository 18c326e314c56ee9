// The push gateway client: its own event loop and threads, a strand, the pool of idle
// gateway connections and the pending retry timers. One per process, on the owner entity.
// The command line sets the enabled flag, host, port, gateway_hash and thread count, then
// calls init, all on the main thread before start; start, stop and join come from the main
// thread only (the owner's start and stop), and only when enabled. The console reads the
// fields and size() from the main thread. Nothing here throws but thread creation in start.
#pragma once

#include "core/context_component.h"
#include "server/gateway_socket_pool.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class gateway_component : public context_component
{
public:
    // Bit of the context's flag word set by the gateway option.
    static constexpr std::uint32_t enabled_flag = 2;
    // A reserved name that never resolves: without a configured gateway a push fails at
    // once, on the machine itself, rather than waiting on somebody else's host.
    static constexpr std::string_view default_host = "gateway.invalid";
    static constexpr std::uint16_t default_port = 1337;

    explicit gateway_component(const std::shared_ptr<entity>& owner);
    // Stops the loop outright and joins its threads before the strand and timers go.
    ~gateway_component() override;

    // Gives the pool the configured host and port.
    void init() override;
    // Lets the loop finish the work it has, and cancels every pending retry wait.
    void stop() override;
    // Joins the threads, then drops the pooled connections and the retry timers.
    void join() override;
    // The context's validity, a host and a port.
    bool valid() const override;

    bool disabled() const { return !has_flags(enabled_flag); }
    bool enabled() const { return has_flags(enabled_flag); }
    // Pooled connections.
    std::size_t size() const { return pool_.size(); }
    gateway_socket_pool& get_pool() { return pool_; }

    // The gateway's threads for the server's: half of them, at least 1 and at most 4.
    static std::uint16_t thread_count_for(std::uint32_t server_threads);

    std::string host{default_host};
    // Raw bytes of the identity the gateway must show; empty trusts any gateway.
    std::string gateway_hash;
    std::uint16_t port = default_port;

private:
    struct state;

    std::unique_ptr<state> state_;
    gateway_socket_pool pool_;
};

} // namespace tav
