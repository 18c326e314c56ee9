#include "program/owner_entity.h"

#include "command/command_component_impl.h"
#include "core/context_component.h"
#include "core/fatal_exception.h"
#include "core/log_component.h"
#include "core/paths_component.h"
#include "core/strand_component.h"
#include "core/test_hook.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection_pool.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"
#include "server/content_store.h"
#include "server/device_multimap_component.h"
#include "server/device_set_component.h"
#include "server/gateway_component.h"
#include "server/room_map_component.h"
#include "server/server_tcp_machine_component.h"
#include "server/server_udp_machine_component.h"
#include "server/socket_session_map_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_map_component.h"
#include "server/user_whitelist_component.h"
#include "server/window_component.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tav {

namespace {

test_hook<> restart_hook;
test_hook<> restart_stopped_hook;

// How long a stop lets the loop drain before the database refuses work: what was handed over
// before the stop (a join answered before its write, a file's removal, a fan-out) takes
// milliseconds and is done; only a task that outlasts this, such as a fan-out running statement
// after statement, is cut short.
constexpr std::chrono::seconds stop_grace{2};

// From its making until end() (or its destruction, should the stop throw first): raises the
// pool's stopping flag once stop_grace has passed; end() lowers it again for a later start.
class late_work_refusal
{
public:
    explicit late_work_refusal(std::shared_ptr<sql_connection_pool> pool) : pool_(std::move(pool))
    {
        if (pool_)
            waiter_ = std::thread([this] {
                std::unique_lock hold(mutex_);
                if (!ended_signal_.wait_for(hold, stop_grace, [this] { return ended_; }))
                    pool_->set_stopping(true);
            });
    }
    late_work_refusal(const late_work_refusal&) = delete;
    late_work_refusal& operator=(const late_work_refusal&) = delete;
    ~late_work_refusal() { end(); }

    void end()
    {
        if (!waiter_.joinable())
            return;
        {
            const std::lock_guard hold(mutex_);
            ended_ = true;
        }
        ended_signal_.notify_all();
        waiter_.join();
        pool_->set_stopping(false);
    }

private:
    std::shared_ptr<sql_connection_pool> pool_;
    std::mutex mutex_;
    std::condition_variable ended_signal_;
    bool ended_ = false;
    std::thread waiter_;
};

// Starts the machine and waits for its open: a server that cannot listen or bind ends its
// start there, saying what failed and why, rather than run on serving nothing.
void open_now(server_machine_component& machine)
{
    if (machine.started())
        return;
    std::promise<void> opened;
    machine.async_start_with([&opened] { opened.set_value(); });
    opened.get_future().wait();
    if (const auto& failure = machine.open_failure())
        throw exception(*failure);
}

} // namespace

owner_entity::owner_entity() : shared_entity() {}

owner_entity::~owner_entity()
{
    // Held while the others go, in whatever order the table keeps them.
    const auto context = get<context_component>();
    clear();
}

std::shared_ptr<owner_entity> make_owner_entity()
{
    auto owner = std::make_shared<owner_entity>();
    // The order matters where a constructor looks another component up: the strand and the
    // machines take the context's event loop.
    owner->add<context_component>();
    owner->add<log_component>();
    owner->add<paths_component>();
    owner->add<strand_component>();
    owner->add<content_store>();
    owner->add<window_component>();
    owner->add<sql_util_component>();
    owner->add<command_component, command_component_impl>();
    owner->add<config_component>();
    owner->add<device_multimap_component>();
    owner->add<device_set_component>();
    owner->add<gateway_component>();
    owner->add<room_map_component>();
    owner->add<dilithium_component>();
    owner->add<ed25519_component>();
    owner->add<kyber_component>();
    owner->add<server_tcp_machine_component>();
    owner->add<server_udp_machine_component>();
    owner->add<socket_session_map_component>();
    owner->add<user_admin_set_component>();
    owner->add<user_ban_set_component>();
    owner->add<user_blacklist_component>();
    owner->add<user_map_component>();
    owner->add<user_whitelist_component>();
    return owner;
}

// The admin and ban lists as their folders held them when read: what a start puts in place.
struct owner_entity::folder_lists
{
    user_admin_set_component::folder_list admins;
    user_ban_set_component::set_type bans;
};

void owner_entity::start()
{
    const auto self = shared_from_this();
    start_from({require<user_admin_set_component>(self)->read(), require<user_ban_set_component>(self)->read()});
}

void owner_entity::start_from(folder_lists lists)
{
    const auto self = shared_from_this();
    const auto gateway = require<gateway_component>(self);
    if (gateway->enabled())
        gateway->start();
    const auto context = require<context_component>(self);
    context->start();
    // The counts of lines held back are told as their periods end.
    require<log_component>(self)->start_summaries(context->get_io_context());

    const auto admins = require<user_admin_set_component>(self);
    admins->start_with(std::move(lists.admins));
    require<user_ban_set_component>(self)->replace(std::move(lists.bans));
    require<user_blacklist_component>(self)->start();
    require<user_whitelist_component>(self)->start();

    // Admin mode stays on only while no administrator is known.
    const auto config = require<config_component>(self);
    if (config->is_admin() && admins->size() != 0)
        config->flags.fetch_and(~config_flags::admin);

    open_now(*require<server_tcp_machine_component>(self));
    open_now(*require<server_udp_machine_component>(self));
}

void owner_entity::stop()
{
    const auto self = shared_from_this();
    const auto context = require<context_component>(self);
    // The timer's wait would hold the loop until its period ends; what is held back now is
    // told by the flush at the end.
    if (const auto log = get<log_component>())
        log->stop_summaries();
    context->stop();
    // The workers are joined once the loop has run out of work. A task in the middle of a
    // long fan-out (statement after statement on one lease) would hold that up as long as it
    // runs, and every task queued behind it with it: once the stop has waited stop_grace, the
    // database runs no statement and gives no lease, so each such task fails at its next
    // statement.
    late_work_refusal refusal(sql_get_pool());
    require<server_udp_machine_component>(self)->async_stop();
    // The completion runs on a worker once the listener is closed: dropping the sessions
    // closes their connections, so their pending reads end and the workers can leave.
    require<server_tcp_machine_component>(self)->async_stop_with([weak = std::weak_ptr<entity>(self)] {
        if (const auto owner = weak.lock()) {
            if (const auto sessions = owner->get<socket_session_map_component>()) {
                // Released after the lock: each session closes its connection as it goes.
                socket_session_map_component::container_type dropped;
                auto lock = sessions->write_lock();
                dropped.swap(*sessions);
            }
        }
    });
    context->join();
    refusal.end();

    require<user_blacklist_component>(self)->clear();
    require<user_whitelist_component>(self)->clear();
    require<device_multimap_component>(self)->clear();
    require<room_map_component>(self)->clear();
    require<user_map_component>(self)->clear();
    require<device_set_component>(self)->clear();
    require<user_admin_set_component>(self)->clear();
    require<user_ban_set_component>(self)->clear();

    const auto gateway = require<gateway_component>(self);
    if (gateway->enabled()) {
        gateway->stop();
        gateway->join();
    }
    // Last, once nothing runs that could log: the counts of the lines held back.
    if (const auto log = get<log_component>())
        log->flush();
}

void owner_entity::update()
{
    const auto self = shared_from_this();
    const auto admins = require<user_admin_set_component>(self);
    const auto bans = require<user_ban_set_component>(self);
    const auto commands = require<command_component>(self);
    // Both folders are read whole before either list changes: one that cannot be read leaves
    // both lists, and every user's admin flag, as they were, and no demotion begun.
    auto admin_list = admins->read();
    auto ban_list = bans->read();
    auto demoted = admins->replace(std::move(admin_list));
    bans->replace(std::move(ban_list));
    // What the reload took from connected users ends now, not when the sweep finds them silent.
    commands->access_reloaded(std::move(demoted));
}

void owner_entity::restart()
{
    const auto self = shared_from_this();
    // What the start reads that may fail (the admin and ban folders, the blacklist and the
    // whitelist) is read before anything stops: a restart that cannot read it leaves the server
    // serving as it was. The start puts the folders' lists in place as read here, so a folder
    // swapped or taken away meanwhile cannot fail it. The tables it reads again: until the stop
    // has joined the workers a listing may change them, and what it answered must stand.
    // An administrator admin mode makes once the admin folder's read has begun, until the stop
    // ends the handshakes, the start keeps though the list read may not name it.
    folder_lists lists{require<user_admin_set_component>(self)->read(), require<user_ban_set_component>(self)->read()};
    require<user_blacklist_component>(self)->read();
    require<user_whitelist_component>(self)->read();
    restart_hook.run();
    try {
        stop();
        restart_stopped_hook.run();
        start_from(std::move(lists));
    } catch (const std::exception& e) {
        throw fatal_exception(std::string("The restart failed once the server had begun to stop: ") + e.what());
    }
}

void set_restart_hook(std::function<void()> hook)
{
    restart_hook.set(std::move(hook));
}

void set_restart_stopped_hook(std::function<void()> hook)
{
    restart_stopped_hook.set(std::move(hook));
}

} // namespace tav
