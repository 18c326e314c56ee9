// How a command of the user area finds the user its request names. A request names a user by
// id, by hash, or both; the id wins, and a hash that names nobody is refused with 14. The
// profile edit takes the caller itself when the request names nobody. The access lists work
// on hashes, so they go the other way: the hash wins, and an id that names nobody is refused
// with 8. Called from a command's `check`, on the lease of `execute`; what the lookups throw
// (sql_exception) the frame turns into status 2.
#pragma once

#include "command/command_frame.h"
#include "message/data_status.h"

#include <cstdint>
#include <string>

namespace tav {

class command_call;

namespace user_target {

// `id` when it is not 0, else the id of the user whose raw hash is `hash` (the caller's own id
// when `hash` is empty and `self_when_unnamed`). 14 when no user is found; `id` then stays 0.
data_status resolve_id(command_call& call, std::uint64_t& id, const std::string& hash, bool self_when_unnamed);
// `hash` when it is not empty, else the raw hash of the user whose id is `id`; 8 when that
// user does not exist.
data_status resolve_hash(command_call& call, std::string& hash, std::uint64_t id);
// Whether a user has the id.
bool exists(command_call& call, std::uint64_t id);

} // namespace user_target

// The id of the user the request names, written back into the request and the response, so
// that the change, the notify and the answer all carry it.
template <class Context>
verdict resolve_user(Context& call, bool self_when_unnamed = false)
{
    auto& request = *call.request;
    const data_status found = user_target::resolve_id(call, request.user_id, request.user_hash, self_when_unnamed);
    call.response->user_id = request.user_id;
    return found == data_status::none ? verdict::proceed() : verdict::refuse(found);
}

// The form of the commands that write a row naming the user (a state, a role, a text): a user
// named by an id no row has is refused with 8 before anything is stored or uploaded, where
// the row's foreign key would fail.
template <class Context>
verdict resolve_existing_user(Context& call)
{
    if (const verdict found = resolve_user(call); found.refused())
        return found;
    return verdict::exists(user_target::exists(call, call.request->user_id));
}

// The profile edit's form: a request that names nobody names the caller.
template <class Context>
verdict resolve_user_or_self(Context& call)
{
    return resolve_user(call, true);
}

// The hash of the user the request names, written back into the request only: the answer
// carries the id as sent (0 when the request gave only the hash).
template <class Context>
verdict resolve_user_hash(Context& call)
{
    auto& request = *call.request;
    const data_status found = user_target::resolve_hash(call, request.user_hash, request.user_id);
    return found == data_status::none ? verdict::proceed() : verdict::refuse(found);
}

} // namespace tav
