/*
 * Delivers one notify in two ways: by keeping it in a device's ring and by sending it as a sealed
 * datagram. Delivery by id narrows from a set to one id, to its user entity, to that user's
 * devices, while the broad forms hand the work to connected_audience. Each posting form wraps a
 * plain one in a task for the global entity's loop, so who is served and who is banned is judged
 * when the task runs, not when it is posted.
 */
#include "server/notify.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/test_hook.h"
#include "db/sql_failure_log.h"
#include "message/data_notify.h"
#include "server/connected_audience.h"
#include "server/data_notify_list_component.h"
#include "server/device_map_component.h"
#include "server/served_test.h"
#include "server/sight_losses.h"
#include "server/server_udp_machine_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <string>
#include <vector>

namespace tav {

namespace {

using device_list = std::vector<std::shared_ptr<entity>>;

test_hook<std::uint64_t> fanout_user_hook;
test_hook<const data_notify&> sight_read_hook;
test_hook<const data_notify&> sight_ask_hook;

// A device without a ring is passed over. The ring receives the shared pointer, not a copy of the
// notify.
void store_in(const std::shared_ptr<entity>& device, const std::shared_ptr<data_notify>& notify)
{
    if (const auto ring = device->get<data_notify_list_component>())
        ring->push(notify);
}

// The frame is the same plain text for the whole fan-out; sealing happens per device, and an empty
// result skips that device.
void send_to(const std::shared_ptr<entity>& device, const std::string& frame,
             const std::shared_ptr<server_udp_machine_component>& udp)
{
    if (!udp)
        return;
    if (auto sealed = connected_audience::sealed_for(*device, frame))
        udp->async_write(sealed->to, sealed->packet);
}

// Empty once the global entity is gone; send_to accepts that, so the storing half of a delivery
// still counts.
std::shared_ptr<server_udp_machine_component> udp_machine()
{
    return global_entity ? global_entity->get<server_udp_machine_component>() : nullptr;
}

// Without a global entity the task is dropped unrun. The posted lambda is not mutable, so a task
// must be callable as const.
template <typename Task>
void post_task(Task task)
{
    if (!global_entity)
        return;
    boost::asio::post(find_io_context(global_entity), [task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            // An exception leaving a handler would come out of the io_context's run call, so it
            // ends here.
            log_failure(e, fan_out_failures);
        }
    });
}

} // namespace

void notify_all(const std::shared_ptr<data_notify>& notify, bool store)
{
    // No sight: every connected device the server serves.
    connected_audience(std::nullopt).deliver(notify, store);
}

void notify_entity(const std::shared_ptr<entity>& user, const std::shared_ptr<data_notify>& notify, bool store)
{
    const auto devices = user ? user->get<device_map_component>() : nullptr;
    if (!devices)
        return;
    const served_test served;
    const auto profile = served.admitted(user);
    if (!profile)
        return;
    // The copied pointers keep each device alive after the lock is released, even if it leaves the
    // map meanwhile.
    device_list list;
    {
        auto lock = devices->read_lock();
        if (devices->empty())
            return;
        list.reserve(devices->size());
        for (const auto& [key, device] : *devices)
            list.push_back(device);
    }
    std::erase_if(list, [&](const std::shared_ptr<entity>& device) { return served.banned(*profile, device); });
    if (list.empty())
        return;
    // Every ring is filled before the first datagram leaves, so a device that pings on receiving
    // it finds the notify already kept.
    if (store) {
        for (const auto& device : list)
            store_in(device, notify);
    }
    const std::string frame = notify->serialize();
    const auto udp = udp_machine();
    for (const auto& device : list)
        send_to(device, frame, udp);
}

void notify_user(std::uint64_t id, const std::shared_ptr<data_notify>& notify, bool store)
{
    const auto users = global_entity ? global_entity->get<user_map_component>() : nullptr;
    if (!users)
        return;
    fanout_user_hook.run(id);
    if (const auto user = users->get_by_id(id))
        notify_entity(user, notify, store);
}

void notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store)
{
    for (const auto id : ids) {
        try {
            notify_user(id, notify, store);
        } catch (const std::exception& e) {
            log_failure(e, fan_out_failures);
        }
    }
}

void notify_connected(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store)
{
    // With 40 connected devices, a set of 5000 ids takes the walk, while 3 ids, or exactly 40, are
    // looked up one by one.
    if (ids.size() > connected_audience::connected_devices())
        connected_audience::of_users(ids).deliver(notify, store);
    else
        notify_users(ids, notify, store);
}

void notify_sight(const sight_ask& sight, const std::shared_ptr<data_notify>& notify, bool store)
{
    sight_ask_hook.run(*notify);
    // Read and sent under the channel's sight lock: a loss of sight told meanwhile goes after.
    read_sight_news(*notify, [&] {
        const auto audience = connected_audience::asking(sight);
        sight_read_hook.run(*notify);
        audience.deliver(notify, store);
    });
}

// The task shares ownership of the notify, so the caller may let go of it at once, but must not
// change it: it is serialized only when the task runs.
void post_notify_all(const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([notify, store] { notify_all(notify, store); });
}

// Holds the entity itself, so the user map is not consulted again; an empty user ends in
// notify_entity as no delivery.
void post_notify_entity(const std::shared_ptr<entity>& user, const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([user, notify, store] { notify_entity(user, notify, store); });
}

void post_notify_user(std::uint64_t id, const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([id, notify, store] { notify_user(id, notify, store); });
}

// Other handlers can run between two users, and a failure stays within its own user's task.
void post_notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store)
{
    for (const auto id : ids)
        post_notify_user(id, notify, store);
}

void post_notify_computed(std::function<std::set<std::uint64_t>()> users, const std::shared_ptr<data_notify>& notify,
                          bool store)
{
    // When the query throws, post_task logs it and nobody is notified.
    post_task([users = std::move(users), notify, store] { notify_users(users(), notify, store); });
}

void post_notify_connected(std::function<std::set<std::uint64_t>()> users, const std::shared_ptr<data_notify>& notify,
                           bool store)
{
    post_task([users = std::move(users), notify, store] { notify_connected(users(), notify, store); });
}

void post_notify_sight(sight_ask sight, const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([sight = std::move(sight), notify, store] { notify_sight(sight, notify, store); });
}

void set_sight_read_hook(std::function<void(const data_notify&)> hook)
{
    sight_read_hook.set(std::move(hook));
}

void set_sight_ask_hook(std::function<void(const data_notify&)> hook)
{
    sight_ask_hook.set(std::move(hook));
}

void set_fanout_user_hook(std::function<void(std::uint64_t user_id)> hook)
{
    fanout_user_hook.set(std::move(hook));
}

// The hook is local to this source file; other code that looks at users reports them through here.
void run_fanout_user_hook(std::uint64_t user_id)
{
    fanout_user_hook.run(user_id);
}

} // namespace tav
