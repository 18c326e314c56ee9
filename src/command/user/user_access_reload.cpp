#include "command/user/user_access_reload.h"

#include "command/channel/channel_guard.h"
#include "command/command_frame.h"
#include "command/room/room_voice_roster.h"
#include "command/room/room_voice.h"
#include "command/room/room_voice_right.h"
#include "command/user/user_channel_notices.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/test_hook.h"
#include "db/sql_connection_proxy.h"
#include "db/table/channel_access_table.h"
#include "server/user_admin_set_component.h"
#include "server/user_component.h"

#include <cstdint>
#include <set>
#include <utility>

namespace tav {

namespace {

test_hook<std::uint64_t> hidden_read_hook;

} // namespace

void set_hidden_channels_read_hook(std::function<void(std::uint64_t user_id)> hook)
{
    hidden_read_hook.set(std::move(hook));
}

namespace {

// Keeps the demoted users pending (user_admin_set_component::begin_demotion) until the follow-up
// that reads what their demotion hides has run, or failed: a channel removed before that read
// tells them itself.
class pending_demotions
{
public:
    explicit pending_demotions(const std::vector<std::shared_ptr<entity>>& demoted)
    {
        for (const auto& user : demoted)
            if (const auto profile = user ? user->get<user_component>() : nullptr)
                ids_.push_back(profile->id);
    }
    ~pending_demotions()
    {
        const auto admins = global_entity ? global_entity->get<user_admin_set_component>() : nullptr;
        if (admins)
            for (const auto id : ids_)
                admins->end_demotion(id);
    }
    pending_demotions(const pending_demotions&) = delete;
    pending_demotions& operator=(const pending_demotions&) = delete;

private:
    std::vector<std::uint64_t> ids_;
};

} // namespace

void follow_access_reload(std::vector<std::shared_ptr<entity>> demoted)
{
    auto pending = std::make_shared<const pending_demotions>(demoted);
    notice told;
    told.then = [demoted = std::move(demoted), pending] {
        // What needs no channel read ends first and is told: the clients no longer served, then
        // the voice of those the admin flag let talk; the channels a demotion hides are read
        // after.
        auto notices = leave_voice_of_shut_out();
        frame::deliver_taken(notices);
        std::set<std::uint64_t> was_admin;
        for (const auto& user : demoted) {
            const auto profile = user ? user->get<user_component>() : nullptr;
            // Listed again by a later reload: it sees every channel again.
            if (profile && !profile->is_admin())
                was_admin.insert(profile->id);
        }
        if (was_admin.empty())
            return notices;
        // The admin flag stood in for the voice bit.
        notices.push_back(voice_right_notice([was_admin](std::uint64_t user_id) { return was_admin.contains(user_id); }));
        // The users whose hidden channels are not read yet: a try again after a failed read
        // reads none twice.
        auto unread_users = std::make_shared<std::set<std::uint64_t>>(was_admin);
        notice hidden_channels;
        hidden_channels.then = [unread_users, pending] {
            std::vector<notice> lost;
            while (!unread_users->empty()) {
                const auto user_id = *unread_users->begin();
                std::set<std::uint64_t> hidden;
                {
                    hidden_read_hook.run(user_id);
                    sql_connection_proxy lease;
                    hidden = channel_get_hidden_ids(lease.get(), user_id);
                }
                unread_users->erase(user_id);
                // Told before the next user's channels are read, which may fail.
                lost = user_lost_channels(user_id, hidden);
                frame::deliver_taken(lost);
            }
            return lost;
        };
        // Unread after its tries: which channels the flag alone let them see is not known, so
        // those not read yet leave the voice of every channel they talk in, untold.
        hidden_channels.unread = [unread_users, pending] {
            std::set<std::uint64_t> talked_in;
            for (const auto& [channel_id, users] : voice_participants_by_channel())
                talked_in.insert(channel_id);
            return leave_voice_unread(talked_in, [unread_users](std::uint64_t, std::uint64_t user_id) {
                return unread_users->contains(user_id);
            });
        };
        notices.push_back(std::move(hidden_channels));
        return notices;
    };
    frame::deliver(std::move(told), nullptr);
}

} // namespace tav
