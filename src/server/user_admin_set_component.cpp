/*
 * Keeps the set of administrator hashes in step with the admin folder and with a hash that admin
 * mode adds while the server runs. read gathers a list without touching the set; start_with or
 * replace then puts it in place under made_mutex_, once take_made has added a hash the read could
 * have missed. replace also carries the difference over to the users' admin flags.
 */
#include "server/user_admin_set_component.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "message/role_data.h"
#include "server/access_folder.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

#include <limits>

namespace tav {
namespace {

constexpr std::string_view admin_line = "admin";

void set_admin_flag(const std::shared_ptr<entity>& user, bool on)
{
    if (const auto component = user ? user->get<user_component>() : nullptr)
        component->set_admin(on);
}

} // namespace

user_admin_set_component::user_admin_set_component(const std::shared_ptr<entity>& owner)
    : set_component(owner), role(std::make_shared<role_data>())
{
}

user_admin_set_component::~user_admin_set_component() = default;

void user_admin_set_component::start()
{
    start_with(read());
}

void user_admin_set_component::start_with(folder_list fresh)
{
    role->id = std::numeric_limits<std::uint64_t>::max();
    role->bits.fetch_or(role_data::bit_admin);
    role->set_name("Server Admin");
    // All 64 bits set, so a test of any permission bit passes.
    role->permissions = std::numeric_limits<std::uint64_t>::max();
    const std::lock_guard held(made_mutex_);
    swap(take_made(fresh));
}

bool user_admin_set_component::make_by_admin_mode(const std::string& hash, const std::function<bool()>& take_mode,
                                                  const std::function<void()>& record)
{
    {
        // take_mode comes first in the test, so it is asked even when administrators are already
        // listed. Of two handshakes with the same hash, one takes the mode and adds it; the other
        // waits here, then finds it with contains.
        const std::lock_guard held(made_mutex_);
        if (!take_mode() || size() != 0)
            return contains(hash);
        // In the set before its file is written: another connection of the user asks the set.
        add(hash);
        made_ = hash;
        making_ = true;
    }
    const auto made = [this] {
        const std::lock_guard held(made_mutex_);
        making_ = false;
        made_count_.fetch_add(1);
    };
    // Outside the lock: a slow disk holds no other handshake, nor a reload.
    try {
        record();
    } catch (...) {
        // A failed record ends the make too; otherwise making_ would stay true and every later
        // list would take made_ in.
        made();
        throw;
    }
    made();
    return true;
}

// If a read notes 0 and admin mode then finishes a make, the count is 1 and the hash goes in,
// whether or not the read saw its file. With no make since, the list stays exactly as read.
user_admin_set_component::set_type& user_admin_set_component::take_made(folder_list& fresh) const
{
    if (making_ || made_count_.load() != fresh.made_before)
        fresh.hashes.insert(made_);
    return fresh.hashes;
}

void user_admin_set_component::update()
{
    reload();
}

std::vector<std::shared_ptr<entity>> user_admin_set_component::reload()
{
    return replace(read());
}

user_admin_set_component::folder_list user_admin_set_component::read() const
{
    folder_list fresh;
    // Noted before the folder is read: noted afterwards, a make finished during the read would
    // seem covered and its hash could be lost.
    fresh.made_before = made_count_.load();
    for_each_access_line(
        require_paths(get_entity())->admin_folder, admin_line, [&] { fresh.hashes.clear(); },
        [&](std::string_view line) {
            auto hash = parse_admin_line(line);
            if (hash)
                fresh.hashes.insert(std::move(*hash));
            return hash.has_value();
        });
    return fresh;
}

std::vector<std::shared_ptr<entity>> user_admin_set_component::replace(folder_list listed)
{
    std::vector<std::shared_ptr<entity>> demoted;
    const auto owner = get_entity();
    const auto users = owner ? owner->find<user_map_component>() : nullptr;

    // In one step: a handshake that asks meanwhile sees the old list or the new one.
    set_type fresh;
    set_type previous;
    {
        const std::lock_guard held(made_mutex_);
        fresh = std::move(take_made(listed));
        // previous goes in as a copy of the new list and comes out holding the old set. With {A,
        // B} before and {B, C} now, B is erased from previous below, C is not found there and
        // gains the flag, and A remains to be demoted.
        previous = fresh;
        swap(previous);
    }

    // The map's lock and the set's are never held together.
    if (users)
        for (const auto& hash : fresh)
            if (previous.erase(hash) == 0)
                set_admin_flag(users->get_by_hash(hash), true);

    if (previous.empty() || !users)
        return demoted;
    auto lock = users->read_lock();
    const auto& by_hash = users->get<user_map::hash>();
    for (const auto& hash : previous)
        if (const auto it = by_hash.find(hash); it != by_hash.end()) {
            if (const auto profile = (*it)->get<user_component>())
                begin_demotion(profile->id);
            set_admin_flag(*it, false);
            demoted.push_back(*it);
        }
    return demoted;
}

void user_admin_set_component::begin_demotion(std::uint64_t user_id)
{
    const std::lock_guard held(demotions_mutex_);
    ++demotions_[user_id];
}

// Two begins for one id need two ends: the count goes 2, 1, 0 and the entry leaves only at 0. An
// end without a begin changes nothing.
void user_admin_set_component::end_demotion(std::uint64_t user_id)
{
    const std::lock_guard held(demotions_mutex_);
    if (const auto it = demotions_.find(user_id); it != demotions_.end() && --it->second == 0)
        demotions_.erase(it);
}

std::set<std::uint64_t> user_admin_set_component::pending_demotions() const
{
    const std::lock_guard held(demotions_mutex_);
    std::set<std::uint64_t> ids;
    for (const auto& [id, count] : demotions_)
        ids.insert(ids.end(), id);
    return ids;
}

std::set<std::uint64_t> administrator_ids()
{
    std::set<std::uint64_t> ids;
    const auto owner = global_entity;
    const auto users = owner ? owner->get<user_map_component>() : nullptr;
    const auto admins = owner ? owner->get<user_admin_set_component>() : nullptr;
    if (!users || !admins)
        return ids;
    std::vector<std::string> hashes;
    admins->for_each([&](const std::string& hash) { hashes.push_back(hash); });
    for (const auto& hash : hashes) {
        const auto user = users->get_by_hash(hash);
        const auto profile = user ? user->get<user_component>() : nullptr;
        // A hash just swapped in by replace may not have its flag yet; that user is left out until
        // it does.
        if (profile && profile->is_admin())
            ids.insert(profile->id);
    }
    return ids;
}

} // namespace tav
