// The server administrators, by raw user hash, loaded from the admin folder's files of
// base-58 hashes at start and reloaded by the console's update key; on the owner entity.
// Also holds the "Server Admin" role record that the join command lists first for an
// administrator. start and update run on the main thread while workers test membership;
// a line that is not base-58 text is skipped with a warning. A folder that cannot be read
// whole throws tav::exception naming what failed, and the set stays as it was.
#pragma once

#include "core/set_component.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tav {

class role_data;

class user_admin_set_component : public set_component<std::string>
{
public:
    // What a read of the admin folder found, and how many administrators admin mode had made
    // when the read began: one made later may be missing from the folder as read (its file
    // written after the listing), and is put in place with the list.
    struct folder_list
    {
        set_type hashes;
        std::uint64_t made_before = 0;
    };

    // Empty set; an empty role record.
    explicit user_admin_set_component(const std::shared_ptr<entity>& owner);
    ~user_admin_set_component() override;

    // Fills the role record, then puts what the admin folder lists in place of the set.
    void start() override;
    // The same with a list read before (a restart's, read before it stopped anything).
    void start_with(folder_list fresh);
    // replace(read()), for a reload of this list alone.
    void update() override;
    // update, answering the connected users whose admin flag it cleared: what they saw only
    // as administrators is theirs no longer.
    std::vector<std::shared_ptr<entity>> reload();
    // What the admin folder lists now, the set untouched.
    folder_list read() const;
    // Puts the list in place of the set in one step, so that a handshake never sees a list
    // half read; the admin flag of each connected user (user map) follows: set for a hash
    // newly listed, cleared for one no longer listed, whose demotion then begins (the
    // caller hands the users answered to the access reload, which ends it). The role
    // record and admin mode stay.
    std::vector<std::shared_ptr<entity>> replace(folder_list listed);

    // Admin mode makes the user the administrator when take_mode answers that it was on (and
    // ends it) while no administrator is listed: the user is added to the set, record writes
    // its file, and it is kept as the one admin mode made last, which a list read before it was
    // made takes in when put in place, as does any list put in place while record runs. True
    // when the user is an administrator by admin mode: made now, or made by a handshake that took
    // admin mode first (in the set by the time this one asks), so that two connections of the
    // first user both get in. record runs outside the lock. Any thread.
    bool make_by_admin_mode(const std::string& hash, const std::function<bool()>& take_mode,
                            const std::function<void()>& record);

    // The same record every time.
    const std::shared_ptr<role_data>& get_role() const { return role; }

    // The users whose admin flag a change clears are pending from just before the flag goes
    // until what they saw only as administrators was read (the secret channels the demotion
    // hides, follow_access_reload): a channel removed meanwhile is gone from that read, so its
    // removal tells them itself. Counted, for a user demoted twice at once. Any thread.
    void begin_demotion(std::uint64_t user_id);
    void end_demotion(std::uint64_t user_id);
    std::set<std::uint64_t> pending_demotions() const;

    std::shared_ptr<role_data> role;

private:
    // The hashes with what admin mode made since their read began, or is making; made_mutex_
    // held.
    set_type& take_made(folder_list& fresh) const;

    // Held while admin mode takes its flag and adds its administrator, and while a list is put
    // in place: the one admin mode makes is in the list, or taken in by it. A read only notes the
    // count as it begins: a make counts once its file is written, so a read that notes the count
    // before sees it moved, and a list put in place meanwhile takes the one being made in.
    mutable std::mutex made_mutex_;
    std::string made_; // guarded by made_mutex_
    bool making_ = false; // guarded by made_mutex_
    std::atomic<std::uint64_t> made_count_{0}; // changed under made_mutex_
    mutable std::mutex demotions_mutex_;
    std::map<std::uint64_t, std::size_t> demotions_; // guarded by demotions_mutex_
};

// The ids of the known administrators (those of the owner's set the user map knows with the
// admin flag), who see every channel and room. Looked up by the administrators' hashes, never
// by a walk of every user; the set's lock and the map's are never held together. Any thread.
std::set<std::uint64_t> administrator_ids();

} // namespace tav
