/*
 * Turns a sight or a set of users into a list of devices, then one notify into a sealed datagram
 * for each device that still qualifies. The list is built either by a walk, which copies the
 * device map, sorts it by user and judges each user once, or by looking up user ids one at a time.
 * Each device chosen carries a flag telling whether the administrator flag alone let it in.
 * Delivery checks that flag again, so building and delivering may lie apart in time.
 */
#include "server/connected_audience.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/encrypted_packet.h"
#include "message/data_notify.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/notify.h"
#include "server/served_test.h"
#include "server/server_udp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tav {

namespace {

using user_device = std::pair<std::shared_ptr<entity>, std::shared_ptr<entity>>;

std::shared_ptr<device_multimap_component> device_map()
{
    return global_entity ? global_entity->get<device_multimap_component>() : nullptr;
}

std::shared_ptr<user_map_component> known_users()
{
    return global_entity ? global_entity->get<user_map_component>() : nullptr;
}

// The user entity's devices, copied out under its map's read lock.
std::vector<std::shared_ptr<entity>> devices_of(const entity& user)
{
    std::vector<std::shared_ptr<entity>> devices;
    const auto mine = user.get<device_map_component>();
    if (!mine)
        return devices;
    auto lock = mine->read_lock();
    devices.reserve(mine->size());
    for (const auto& [key, device] : *mine)
        if (device)
            devices.push_back(device);
    return devices;
}

// Every connected device beside its user entity, grouped by user so that each user is judged
// once.
std::vector<user_device> connected_by_user()
{
    std::vector<user_device> found;
    const auto devices = device_map();
    if (!devices)
        return found;
    {
        // The lock covers this block alone: the user pointers stay null here and are filled in
        // once it is released, so get_entity does not run under it.
        auto lock = devices->read_lock();
        found.reserve(devices->size());
        for (const auto& [key, device] : *devices)
            if (device)
                found.emplace_back(nullptr, device);
    }
    for (auto& [user, device] : found)
        user = device->get_entity();
    // The order by address only puts equal users side by side, which for_each_user relies on.
    // Devices whose user is gone share the null pointer and form one group.
    std::sort(found.begin(), found.end(),
              [](const auto& left, const auto& right) { return left.first.get() < right.first.get(); });
    return found;
}

// Calls judge(user, profile, first, last) once per connected user, with the range of its
// devices; the profile is empty for a user entity that is gone (its devices are on their way
// out of the maps). Each user found is shown to the fan-out user hook, unless a first walk of
// the same devices showed it already.
template <class Judge>
void for_each_user(std::vector<user_device>& found, Judge judge, bool shown = false)
{
    // Each step takes one run of equal users: for users A, A, B the judge gets two entries, then
    // one. It may move the devices out, since only the user pointers are compared.
    for (auto from = found.begin(); from != found.end();) {
        const auto& user = from->first;
        const auto to = std::find_if(from, found.end(), [&](const auto& entry) { return entry.first != user; });
        const auto profile = user ? user->get<user_component>() : nullptr;
        if (profile && !shown)
            run_fanout_user_hook(profile->id);
        judge(user, profile, from, to);
        from = to;
    }
}

// The connected users a sight is asked about: administrators see anyway.
std::set<std::uint64_t> to_ask(std::vector<user_device>& found)
{
    std::set<std::uint64_t> asked;
    for_each_user(found, [&](const auto&, const auto& profile, auto, auto) {
        if (profile && !profile->is_admin())
            asked.insert(profile->id);
    });
    return asked;
}

} // namespace

// A sight without a value becomes a null pointer, which admits everyone; an empty set stays a
// pointer and admits administrators alone.
connected_audience::connected_audience(const sight& admitted)
    : connected_audience(admitted ? &*admitted : nullptr, true)
{
}

connected_audience::connected_audience(const std::set<std::uint64_t>* admitted, bool administrators)
{
    auto found = connected_by_user();
    devices_.reserve(found.size());
    for_each_user(found, [&](const auto&, const auto& profile, auto from, auto to) {
        if (!profile)
            return;
        // An administrator outside the set sees only while it stays one.
        const bool in_set = !admitted || admitted->contains(profile->id);
        if (!in_set && !(administrators && profile->is_admin()))
            return;
        // With the set {5}, the devices of user 5 are flagged false and those of administrator 9
        // true.
        for (auto it = from; it != to; ++it)
            devices_.push_back({std::move(it->second), !in_set});
    });
}

connected_audience connected_audience::asking(const sight_ask& admitted)
{
    // Nobody, administrators included, once a read admitting nobody finds the object gone.
    const auto gone = [&](const sight& seen) { return seen && seen->empty() && admitted.gone && admitted.gone(); };
    // The object's own rows are tried first, up to a bound: 5 users for 10 connected devices. When
    // `more` is set, that read is dropped and the walk below decides.
    if (admitted.within) {
        auto read = admitted.within(own_rows_bound());
        if (!read.more) {
            // A public channel's news goes to every connected device: the walk is its audience.
            if (!read.users)
                return connected_audience(nullptr, true);
            if (gone(read.users))
                return {};
            return looked_up(*read.users);
        }
    }
    connected_audience made;
    // One walk serves both the question and the admission: a user who connects after it is neither
    // asked about nor admitted.
    auto found = connected_by_user();
    const auto seen = admitted.among(to_ask(found));
    if (gone(seen))
        return made;
    made.devices_.reserve(found.size());
    const auto admit = [&](const auto&, const auto& profile, auto from, auto to) {
        if (!profile)
            return;
        const bool in_set = !seen || seen->contains(profile->id);
        if (!in_set && !profile->is_admin())
            return;
        for (auto it = from; it != to; ++it)
            made.devices_.push_back({std::move(it->second), !in_set});
    };
    // Passes true because to_ask has already shown the users of this same list to the hook.
    for_each_user(found, admit, true);
    return made;
}

connected_audience connected_audience::looked_up(const std::set<std::uint64_t>& admitted)
{
    connected_audience made;
    const auto users = known_users();
    if (!users)
        return made;
    // The set may name users who are offline: an id without a user entity or profile is skipped,
    // and a user without devices adds nothing.
    const auto add = [&](std::uint64_t id, bool as_administrator) {
        run_fanout_user_hook(id);
        const auto user = users->get_by_id(id);
        const auto profile = user ? user->get<user_component>() : nullptr;
        if (!profile || (as_administrator && !profile->is_admin()))
            return;
        for (auto& device : devices_of(*user))
            made.devices_.push_back({std::move(device), as_administrator});
    };
    for (const auto id : admitted)
        add(id, false);
    // Administrators in the set are skipped here, or their devices would be listed twice. Added
    // above with a false flag, they stay admitted by the set even if they stop being
    // administrators before delivery.
    for (const auto id : administrator_ids())
        if (!admitted.contains(id))
            add(id, true);
    return made;
}

connected_audience connected_audience::of_users(const std::set<std::uint64_t>& users)
{
    return connected_audience(&users, false);
}

std::set<std::uint64_t> connected_audience::users_outside(const sight_ask& admitted)
{
    std::set<std::uint64_t> outside;
    sight seen;
    if (admitted.within) {
        auto read = admitted.within(own_rows_bound());
        if (!read.more) {
            if (!read.users)
                return outside;
            seen = std::move(read.users);
        }
    }
    // Everyone connected may have lost sight: they are walked either way, and asked only when
    // the object's own rows name more users than there are devices.
    auto found = connected_by_user();
    auto candidates = to_ask(found);
    // There is no value yet when the own rows were not read or went past the bound. An empty set
    // from that read does count as a value and leaves every candidate outside.
    if (!seen) {
        seen = admitted.among(candidates);
        if (!seen)
            return outside;
    }
    // Both ranges are ordered sets, as set_difference requires. Candidates {2, 5, 9} against seen
    // {5, 7} leave {2, 9}.
    std::set_difference(candidates.begin(), candidates.end(), seen->begin(), seen->end(),
                        std::inserter(outside, outside.end()));
    return outside;
}

std::set<std::uint64_t> connected_audience::connected_users()
{
    std::set<std::uint64_t> ids;
    auto found = connected_by_user();
    for_each_user(found, [&](const auto&, const auto& profile, auto, auto) {
        if (profile)
            ids.insert(profile->id);
    });
    return ids;
}

std::set<std::uint64_t> connected_audience::connected_among(const std::set<std::uint64_t>& ids)
{
    std::set<std::uint64_t> found;
    if (ids.empty())
        return found;
    // With 50 devices, 80 ids take the walk and 3 ids are looked up one by one.
    if (ids.size() > connected_devices()) {
        for (const auto id : connected_users())
            if (ids.contains(id))
                found.insert(found.end(), id);
        return found;
    }
    const auto users = known_users();
    if (!users)
        return found;
    // An entry in the user map is not enough, since it outlives the connection: the user must hold
    // a device. The ids come in ascending order, so the end is the right hint for each insertion.
    for (const auto id : ids)
        if (const auto user = users->get_by_id(id); user && !devices_of(*user).empty())
            found.insert(found.end(), id);
    return found;
}

std::size_t connected_audience::own_rows_bound()
{
    // The division rounds down: 7 devices give 3, and a single device gives 0.
    return connected_devices() / 2;
}

std::size_t connected_audience::connected_devices()
{
    const auto devices = device_map();
    if (!devices)
        return 0;
    auto lock = devices->read_lock();
    return devices->size();
}

void connected_audience::deliver(const std::shared_ptr<data_notify>& notify, bool store) const
{
    // Checked once for both steps, so the rings and the datagrams work from the same list of
    // devices.
    const auto reached = served();
    if (reached.empty())
        return;
    // The rings share one notify object. A device without an endpoint or key still gets it in its
    // ring, though no datagram follows.
    if (store)
        for (const auto& device : reached)
            if (const auto ring = device->get<data_notify_list_component>())
                ring->push(notify);
    send(seal(*notify, reached));
}

void connected_audience::send(const std::vector<datagram>& datagrams)
{
    const auto udp = global_entity ? global_entity->get<server_udp_machine_component>() : nullptr;
    if (!udp)
        return;
    for (const auto& one : datagrams)
        udp->async_write(one.to, one.packet);
}

std::vector<std::shared_ptr<entity>> connected_audience::served() const
{
    std::vector<std::shared_ptr<entity>> reached;
    if (devices_.empty())
        return reached;
    const served_test served;
    reached.reserve(devices_.size());
    for (const auto& [device, as_administrator] : devices_) {
        const auto profile = served.admitted(device->get_entity());
        // A device let in by the administrator flag drops out once that flag is cleared; one from
        // the set is not asked about it. The set itself is not read again here.
        if (profile && (!as_administrator || profile->is_admin()) && !served.banned(*profile, device))
            reached.push_back(device);
    }
    return reached;
}

std::vector<connected_audience::datagram> connected_audience::seal(const data_notify& notify,
                                                                   const std::vector<std::shared_ptr<entity>>& reached)
{
    std::vector<datagram> sealed;
    if (reached.empty())
        return sealed;
    // The plain frame is the same for all, so it is serialized once and only encrypted per device.
    // A device that cannot be sealed for is left out, so the result may be shorter than `reached`.
    const std::string frame = notify.serialize();
    sealed.reserve(reached.size());
    for (const auto& device : reached)
        if (auto one = sealed_for(*device, frame))
            sealed.push_back(std::move(*one));
    return sealed;
}

std::optional<connected_audience::datagram> connected_audience::sealed_for(const entity& device,
                                                                           const std::string& frame)
{
    const auto where = device.get<device_component>();
    const auto key = device.get<aes_gcm_component>();
    if (!where || !key)
        return std::nullopt;
    // Read once into a copy, so the address checked below is the one the datagram goes to.
    const auto endpoint = where->endpoint.get();
    if (endpoint.address().is_v4() && endpoint.address().to_v4().to_uint() == 0 && endpoint.port() == 0)
        return std::nullopt;
    auto packet = make_encrypted_packet(*key, frame.data(), frame.size());
    if (!packet)
        return std::nullopt;
    return datagram{endpoint, std::move(packet)};
}

} // namespace tav
