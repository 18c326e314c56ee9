#include "server/notify.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/encrypted_packet.h"
#include "db/table/config_component.h"
#include "message/data_notify.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/server_udp_machine_component.h"
#include "server/user_admitted.h"
#include "server/user_ban_set_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <string>
#include <vector>

namespace tav {

namespace {

using device_list = std::vector<std::shared_ptr<entity>>;

// Whom the server serves now, by the request loop's own tests: the devices of a user it no
// longer admits, and a device that is a banned client, get nothing, neither a datagram nor a
// copy in the ring, so a user admitted again never collects what was said while it was shut
// out. The flags and the privacy are atomic; the ban set's read lock is the only lock taken,
// never while a map's or a ring's is held, and not at all per device while nothing is banned.
class served_test
{
public:
    served_test()
        : config_(global_entity ? global_entity->get<config_component>() : nullptr),
          bans_(global_entity ? global_entity->get<user_ban_set_component>() : nullptr)
    {
        if (bans_ && bans_->empty())
            bans_.reset();
    }

    // The user's profile when the server admits the user now; else nothing.
    std::shared_ptr<user_component> admitted(const std::shared_ptr<entity>& user) const
    {
        auto profile = user ? user->get<user_component>() : nullptr;
        return profile && user_admitted(*profile, config_.get()) ? profile : nullptr;
    }

    // A device of an admitted user whose client the ban set names.
    bool banned(const user_component& profile, const std::shared_ptr<entity>& device) const
    {
        const auto where = device->get<device_component>();
        return where && client_banned(profile, where->global_id, bans_.get());
    }

private:
    std::shared_ptr<config_component> config_;
    std::shared_ptr<user_ban_set_component> bans_;
};

void store_in(const std::shared_ptr<entity>& device, const std::shared_ptr<data_notify>& notify)
{
    if (const auto ring = device->get<data_notify_list_component>())
        ring->push(notify);
}

// No datagram to a device that never pinged over UDP (or last pinged over TCP), nor to one
// without a key (it has not joined).
void send_to(const std::shared_ptr<entity>& device, const std::string& frame,
             const std::shared_ptr<server_udp_machine_component>& udp)
{
    const auto where = device->get<device_component>();
    const auto key = device->get<aes_gcm_component>();
    if (!udp || !where || !key)
        return;
    const auto endpoint = where->endpoint.get();
    if (endpoint.address().is_v4() && endpoint.address().to_v4().to_uint() == 0 && endpoint.port() == 0)
        return;
    if (auto packet = make_encrypted_packet(*key, frame.data(), frame.size()))
        udp->async_write(endpoint, std::move(packet));
}

std::shared_ptr<server_udp_machine_component> udp_machine()
{
    return global_entity ? global_entity->get<server_udp_machine_component>() : nullptr;
}

template <typename Task>
void post_task(Task task)
{
    if (!global_entity)
        return;
    boost::asio::post(find_io_context(global_entity), [task = std::move(task)] {
        try {
            task();
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    });
}

} // namespace

void notify_all(const std::shared_ptr<data_notify>& notify, bool store)
{
    const auto devices = global_entity ? global_entity->get<device_multimap_component>() : nullptr;
    if (!devices)
        return;
    device_list list;
    {
        auto lock = devices->read_lock();
        list.reserve(devices->size());
        for (const auto& [key, device] : *devices)
            list.push_back(device);
    }
    if (list.empty())
        return;

    const std::string frame = notify->serialize();
    const auto udp = udp_machine();
    const served_test served;
    for (const auto& device : list) {
        // A device whose user entity is gone is on its way out of the maps.
        const auto profile = served.admitted(device->get_entity());
        if (!profile || served.banned(*profile, device))
            continue;
        if (store)
            store_in(device, notify);
        send_to(device, frame, udp);
    }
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
    if (const auto user = users->get_by_id(id))
        notify_entity(user, notify, store);
}

void notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store)
{
    for (const auto id : ids) {
        try {
            notify_user(id, notify, store);
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    }
}

void post_notify_all(const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([notify, store] { notify_all(notify, store); });
}

void post_notify_entity(const std::shared_ptr<entity>& user, const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([user, notify, store] { notify_entity(user, notify, store); });
}

void post_notify_user(std::uint64_t id, const std::shared_ptr<data_notify>& notify, bool store)
{
    post_task([id, notify, store] { notify_user(id, notify, store); });
}

void post_notify_users(const std::set<std::uint64_t>& ids, const std::shared_ptr<data_notify>& notify, bool store)
{
    for (const auto id : ids)
        post_notify_user(id, notify, store);
}

void post_notify_computed(std::function<std::set<std::uint64_t>()> users, const std::shared_ptr<data_notify>& notify,
                          bool store)
{
    post_task([users = std::move(users), notify, store] { notify_users(users(), notify, store); });
}

} // namespace tav
