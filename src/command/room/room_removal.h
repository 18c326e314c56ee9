// The one body of the file and folder removals of a room: a file, or a folder with every
// folder and file under it (the rows cascade). The object must be of the request's room,
// else nothing is removed and the answer is 0. Needs bit 5, or bit 4 for one's own, or the
// admin flag. The stored files the removed rows named (previews and pictures included, down
// the whole tree) go after the answer, each unless another row still names it. A command
// declares its table's reads and removal (each on the caller's lease, for an
// object of the room):
//
//     class room_remove_file_command final
//         : public room_removal<room_remove_file_command, room_remove_file_request,
//                               room_remove_file_response, room_remove_file_notify>
//     {
//     public:
//         static constexpr auto owner_id = room_file_get_owner_id;
//         static constexpr auto digests = room_file_digests;
//         static constexpr auto remove = room_file_remove;
//         static std::uint64_t object_id(const room_remove_file_request& request);
//     };
//
// The body lives in room_removal.ipp, included by the .cpp of each removal.
#pragma once

#include "command/command_frame.h"

#include <string>
#include <vector>

namespace tav {

struct room_removal_state
{
    // Read on the server strand just before the rows go.
    std::vector<std::string> digests;
};

template <class Derived, class Request, class Response, class Notify>
class room_removal : public command_frame<Derived, Request, Response, room_removal_state>
{
public:
    using context = typename command_frame<Derived, Request, Response, room_removal_state>::context;
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
