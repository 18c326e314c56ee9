// The shared body of the four access list commands (list or unlist a user hash on the
// blacklist or the whitelist); each leaf names its list, its direction and its class name.
// They need permission bit 10 or the admin flag and act on the request's hash, else on the
// hash of the user its id names (8 when none): a hash that names no user is listed all the
// same, unless longer than a user's key hash. The table changes on the server strand; once
// it is committed, before the caller has its answer, and only when the table changed, the
// in-memory set follows and so does the flag of the user when connected, whose next request
// the access check then judges. Nobody is notified, but what the change shuts out (the user, or a client of it
// that the whitelisting spared from a ban) leaves every voice session at once, told to each
// room's users.
#pragma once

#include "command/command_frame.h"
#include "command/first_refusal.h"
#include "command/user/user_target.h"
#include "core/permissions.h"

#include <cstdint>
#include <string>

namespace tav {

// The longest hash a list takes: a user's key hash. Every view of a list carries its hashes,
// and a longer one names nobody.
inline constexpr std::uint64_t max_listed_hash_bytes = 64;

enum class user_access_list
{
    blacklist,
    whitelist,
};

namespace access_list {

// True when the write took effect: a listing (also of a listed hash), or an unlisting that
// removed a row.
bool write(sql_connection& connection, user_access_list list, bool adds, const std::string& hash);
// The set, then the connected user's flag; a client it shuts out then leaves every voice
// session (follow_access_reload, in a fan-out task).
void follow(const command_call& call, user_access_list list, bool adds, const std::string& hash);

} // namespace access_list

template <class Derived, class Request, class Response, user_access_list List, bool Adds>
class user_access_list_command : public command_frame<Derived, Request, Response>
{
public:
    using context = command_context<Request, Response>;

    static constexpr command_settings settings{
        .work = command_work::change, .required_permission = permissions::server_admin};

    // 8 when the request has no hash and its id names nobody; 7 for a listing of a hash longer
    // than a user's key hash.
    verdict check(context& call) const
    {
        return first_refusal([&] { return resolve_user_hash(call); },
                             [&] {
                                 const bool past = Adds && call.request->user_hash.size() > max_listed_hash_bytes;
                                 return past ? verdict::refuse(data_status::invalid_limit) : verdict::proceed();
                             });
    }
    void apply(context& call, sql_connection& connection) const
    {
        call.set_changed(access_list::write(connection, List, Adds, call.request->user_hash));
    }
    void settle(context& call) const
    {
        if (call.changed())
            access_list::follow(call, List, Adds, call.request->user_hash);
    }
};

} // namespace tav
