// The shared body of the blacklist and the whitelist: user hashes mirrored from one table,
// loaded once at start (before the machines accept clients); afterwards the
// list commands change the table first and then the set. On the owner entity. start lets a
// database failure (sql_exception) through and leaves the set as it was.
#pragma once

#include "core/set_component.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

class sql_connection;

class user_list_component : public set_component<std::string>
{
public:
    // The table's read of every listed hash, on the caller's connection.
    using loader = std::vector<std::string> (*)(sql_connection* connection);

    user_list_component(const std::shared_ptr<entity>& owner, loader load) : set_component(owner), load_(load) {}

    // Puts every hash of the table in place of the set.
    void start() override;
    // Every hash of the table now, the set untouched.
    set_type read() const;

    // The hash of the entity's user component; false when it has none.
    bool add_user(const std::shared_ptr<entity>& user);
    bool remove_user(const std::shared_ptr<entity>& user);

private:
    loader load_;
};

} // namespace tav
