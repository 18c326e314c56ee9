#include "command/user/user_target.h"

#include "command/command_call.h"
#include "db/table/user_table.h"

namespace tav::user_target {

data_status resolve_id(command_call& call, std::uint64_t& id, const std::string& hash, bool self_when_unnamed)
{
    if (id != 0)
        return data_status::none;
    if (hash.empty() && self_when_unnamed) {
        id = call.requester_id();
        return data_status::none;
    }
    // An empty hash names nobody: no row has one (the column is NOT NULL and every user's is
    // a digest).
    if (!hash.empty())
        id = user_get_id(&call.connection(), hash);
    return id != 0 ? data_status::none : data_status::invalid_sql;
}

bool exists(command_call& call, std::uint64_t id)
{
    return user_exists(&call.connection(), id);
}

data_status resolve_hash(command_call& call, std::string& hash, std::uint64_t id)
{
    if (!hash.empty())
        return data_status::none;
    if (id != 0)
        hash = user_get_hash(&call.connection(), id);
    return hash.empty() ? data_status::invalid_object : data_status::none;
}

} // namespace tav::user_target
