// The body of the room removals; included only by the .cpp of a removal. See room_removal.h
// for the contract.
#pragma once

#include "command/room/room_removal.h"

#include "command/command_frame.ipp"
#include "command/room/room_command.h"
#include "command/room/room_file_checks.h"
#include "server/stored_file.h"

namespace tav {

template <class Derived, class Request, class Response, class Notify>
verdict room_removal<Derived, Request, Response, Notify>::check(context& call) const
{
    const auto& request = *call.request;
    if (!room_visible(call, request.room_id, request.channel_id))
        return verdict::refuse(data_status::invalid_access);
    const std::uint64_t id = Derived::object_id(request);
    const auto owner_id = Derived::owner_id(&call.connection(), id, request.room_id);
    // An object of another room is a missing one: nothing to remove.
    if (!owner_id)
        return verdict::answer();
    return verdict::require(may_change_owned(call, *owner_id));
}

template <class Derived, class Request, class Response, class Notify>
void room_removal<Derived, Request, Response, Notify>::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    const std::uint64_t id = Derived::object_id(request);
    call.state.digests = Derived::digests(&connection, id, request.room_id);
    call.set_changed(Derived::remove(&connection, id, request.room_id) != 0);
}

template <class Derived, class Request, class Response, class Notify>
notice room_removal<Derived, Request, Response, Notify>::notify(context& call) const
{
    return room_notice(std::make_shared<Notify>(call.request), call.request->room_id);
}

template <class Derived, class Request, class Response, class Notify>
void room_removal<Derived, Request, Response, Notify>::after(context& call) const
{
    if (!call.changed())
        return;
    remove_stored_files(std::move(call.state.digests));
}

} // namespace tav
