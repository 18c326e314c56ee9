#include "server/sweep.h"

#include "core/entity.h"
#include "core/time_component.h"
#include "db/table/quantum_expiry.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_no_lock_wait.h"
#include "db/table/quantum_table.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "net/socket_session.h"
#include "server/content_store.h"
#include "server/device_map_component.h"
#include "server/device_multimap_component.h"
#include "server/device_set_component.h"
#include "server/notify.h"
#include "server/socket_session_map_component.h"
#include "server/stored_file.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace tav {

bool is_idle(std::int64_t stamp, std::int64_t now, std::chrono::nanoseconds idle_nanoseconds)
{
    return stamp != 0 && now - stamp >= idle_nanoseconds.count();
}

std::size_t sweep_sessions(const std::shared_ptr<entity>& owner, std::int64_t now,
                           std::chrono::nanoseconds idle_nanoseconds)
{
    const auto sessions = owner ? owner->get<socket_session_map_component>() : nullptr;
    if (!sessions)
        return 0;
    // A transfer (a stream, an upload, or waiting for a digest's writer) is activity however
    // long it lasts: its own reads are bounded by the step limit. A pass that finds one marks
    // the session active, and so does the first pass that finds it over (when it ended is not
    // known, only that it was running at the pass before): a transfer that outlasts the limit
    // leaves its session a whole limit after it ends, not a pass that drops it the moment it
    // is done, as the next pass would, one period after the mark.
    const auto store = owner->get<content_store>();
    std::vector<std::shared_ptr<socket_session>> idle;
    {
        auto lock = sessions->read_lock();
        for (const auto& [id, session] : *sessions) {
            if (!session)
                continue;
            const bool busy = store && store->in_transfer(session->session_id);
            if (session->swept_in_transfer.exchange(busy) || busy)
                session->update(now);
            else if (is_idle(session->activity_timer().get(), now, idle_nanoseconds))
                idle.push_back(session);
        }
    }
    std::size_t dropped = 0;
    for (const auto& session : idle) {
        auto lock = sessions->write_lock();
        const auto it = sessions->find(session->session_id);
        if (it != sessions->end() && it->second == session) {
            sessions->erase(it);
            ++dropped;
        }
    }
    // The connections close here, outside every lock, as the last references go.
    return dropped;
}

std::size_t sweep_devices(const std::shared_ptr<entity>& owner, std::int64_t now,
                          std::chrono::nanoseconds idle_nanoseconds)
{
    const auto devices = owner ? owner->get<device_multimap_component>() : nullptr;
    if (!devices)
        return 0;
    std::vector<std::pair<std::uint32_t, std::shared_ptr<entity>>> idle;
    {
        auto lock = devices->read_lock();
        for (const auto& [key, device] : *devices) {
            const auto time = device ? device->get<time_component>() : nullptr;
            if (time && is_idle(time->get(), now, idle_nanoseconds))
                idle.emplace_back(key, device);
        }
    }
    if (idle.empty())
        return 0;

    for (const auto& pair : idle) {
        // Plain names, not a structured binding: the lambda below captures them.
        const auto& key = pair.first;
        const auto& device = pair.second;
        {
            auto lock = devices->write_lock();
            const auto [first, last] = devices->equal_range(key);
            const auto it = std::find_if(first, last, [&](const auto& entry) { return entry.second == device; });
            if (it != last)
                devices->erase(it);
        }
        const auto user = device->get_entity();
        const auto mine = user ? user->get<device_map_component>() : nullptr;
        if (!mine)
            continue;
        auto lock = mine->write_lock();
        // Only this entity: a device made anew under the same id stays.
        if (const auto it = mine->find(key); it != mine->end() && it->second == device)
            mine->erase(it);
    }

    std::vector<std::uint32_t> gone;
    {
        auto lock = devices->read_lock();
        for (const auto& [key, device] : idle) {
            if (devices->count(key) == 0 && std::find(gone.begin(), gone.end(), key) == gone.end())
                gone.push_back(key);
        }
    }
    if (const auto keys = owner->get<device_set_component>(); keys && !gone.empty()) {
        auto lock = keys->write_lock();
        for (const auto key : gone)
            keys->erase(key);
    }
    return idle.size();
}

void expire_quanta(std::int64_t now_ms)
{
    sql_connection_proxy lease;
    auto* connection = lease.get();
    // Every change queued on the strand behind the pass would wait out the lock with it.
    const sql_no_lock_wait unwaited(connection);
    const auto minutes = static_cast<std::uint64_t>(quantum_expiry_minutes.count());

    // Read before the delete, which takes the file rows with it.
    auto files = select_expired_quantum_files(connection, minutes, now_ms);
    if (delete_expired_quanta(connection, minutes, now_ms) > 0 && !files.empty())
        remove_stored_files(std::move(files));

    // The conversations are gone by now, so only members of living ones are found here.
    const auto members = select_expired_quantum_users(connection, minutes, now_ms);
    for (const auto& [quantum_id, user_id] : members) {
        if (quantum_user_remove(connection, quantum_id, user_id) == 0)
            continue;
        const auto remaining = quantum_user_get_user_ids(connection, quantum_id);
        if (remaining.empty())
            continue;
        auto notify = std::make_shared<quantum_remove_user_notify>();
        notify->quantum_id = quantum_id;
        notify->user_id = user_id;
        for (const auto id : remaining)
            post_notify_user(id, notify, true);
    }
}

} // namespace tav
