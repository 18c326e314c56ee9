// The shared body of the blacklist and the whitelist: user hashes mirrored from one table's
// `hash` column, loaded once at start (before the machines accept clients); afterwards the
// list commands change the table first and then the set. On the owner entity. start lets a
// database failure (sql_exception) through and leaves the set empty.
#pragma once

#include "core/set_component.h"
#include "db/sql_name.h"

#include <memory>
#include <string>

namespace tav {

class user_list_component : public set_component<std::string>
{
public:
    user_list_component(const std::shared_ptr<entity>& owner, sql_name table) : set_component(owner), table_(table) {}

    // Empties the set, then loads every hash of the table.
    void start() override;

    // The hash of the entity's user component; false when it has none.
    bool add_user(const std::shared_ptr<entity>& user);
    bool remove_user(const std::shared_ptr<entity>& user);

private:
    sql_name table_;
};

} // namespace tav
