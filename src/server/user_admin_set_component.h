// The server administrators, by raw user hash, loaded from the admin folder's files of
// base-58 hashes at start and reloaded by the console's update key; on the owner entity.
// Also holds the "Server Admin" role record that the join command lists first for an
// administrator. start and update run on the main thread while workers test membership;
// a line that is not base-58 text is skipped with a warning. A folder that cannot be read
// throws boost::filesystem::filesystem_error.
#pragma once

#include "core/set_component.h"

#include <memory>
#include <string>

namespace tav {

class role_data;

class user_admin_set_component : public set_component<std::string>
{
public:
    // Empty set; an empty role record.
    explicit user_admin_set_component(const std::shared_ptr<entity>& owner);
    ~user_admin_set_component() override;

    // Empties the set, fills the role record, then loads the admin folder.
    void start() override;
    // Reloads the admin folder: the set is emptied in one step and refilled line by line,
    // and the admin flag of each connected user (user map) follows: set for a hash newly
    // listed, cleared for one no longer listed. The role record and admin mode stay.
    void update() override;

    // The same record every time.
    const std::shared_ptr<role_data>& get_role() const { return role; }

    std::shared_ptr<role_data> role;
};

} // namespace tav
