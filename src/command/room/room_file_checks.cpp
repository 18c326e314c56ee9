/*
 * Holds the shared rules on where a file or folder may go, who may change it and how its picture
 * is stored. Some tests take the call and use its connection, while place_remains and
 * folder_parent_within take the connection of the change itself. Refusals are returned, but a
 * picture that fails to store is thrown.
 */
#include "command/room/room_file_checks.h"

#include "command/attachment_exchange.ipp"
#include "command/command_call.h"
#include "command/record_bounds.h"
#include "command/room/room_command.h"
#include "core/exception.h"
#include "core/permissions.h"
#include "db/table/room_file_table.h"
#include "db/table/room_table.h"
#include "server/content_store.h"

namespace tav {

bool folder_in_room(command_call& call, std::uint64_t folder_id, std::uint64_t room_id)
{
    return folder_id == 0 || room_folder_exists(&call.connection(), folder_id, room_id);
}

data_status placement(command_call& call, bool names, const std::string& name, bool places, std::uint64_t folder_id,
                      std::uint64_t room_id)
{
    // The name tests come first because only the folder test has to ask the database. An empty
    // name has its own status, apart from one that check_file_name turns down.
    if (names && name.empty())
        return data_status::invalid_request;
    if (names && check_file_name(name) != data_status::none)
        return data_status::invalid_limit;
    if (places && !folder_in_room(call, folder_id, room_id))
        return data_status::invalid_object;
    return data_status::none;
}

verdict place_remains(sql_connection& connection, std::uint64_t room_id, std::uint64_t folder_id)
{
    // The room is asked for even at the top level, where folder 0 has no row that could vouch for
    // it.
    return verdict::exists(room_exists(&connection, room_id) &&
                           (folder_id == 0 || room_folder_exists(&connection, folder_id, room_id)));
}

verdict folder_parent_within(sql_connection& connection, std::uint64_t parent_id, std::uint64_t moved)
{
    // One walk answers both questions: whether `moved` is met on the way up, which would close a
    // loop, and how deep the parent is. A parent with length 63 is accepted and one with 64
    // refused. If `moved` lies above the 64 folders read, the length still refuses the move.
    const room_folder_chain chain = room_folder_walk_up(&connection, parent_id, moved, max_folder_depth);
    if (chain.holds)
        return verdict::refuse(data_status::invalid_request);
    return chain.length >= max_folder_depth ? verdict::refuse(data_status::invalid_limit) : verdict::proceed();
}

data_status store_picture(command_call& call, const std::string& bytes, const std::string& digest,
                          file_write_claim& claim)
{
    // Room for the answer's header and ids beside the picture.
    constexpr std::uint64_t picture_answer_overhead = 128;
    if (bytes.empty())
        return data_status::none;
    // The digest is tested before the size, so bytes that fail both are answered with
    // invalid_hash.
    if (!content_store::matches(bytes, digest))
        return data_status::invalid_hash;
    // A picture of exactly max_frame_bytes - 128 bytes passes; one byte more is refused.
    if (bytes.size() + picture_answer_overhead > content_store::max_frame_bytes)
        return data_status::invalid_limit;
    const data_status stored = call.store_whole(bytes, digest, claim);
    // Only `error` becomes an exception; other statuses go back to the caller as they are.
    if (stored == data_status::error)
        throw exception("The picture could not be stored");
    return stored;
}

bool may_change_owned(command_call& call, std::uint64_t owner_id)
{
    if (call.allowed(permissions::room_file_edit_any))
        return true;
    // Owning the object is not enough: the owner also needs the write permission.
    return owner_id == call.requester_id() && call.allowed(permissions::room_file_write);
}

} // namespace tav
