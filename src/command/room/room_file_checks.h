// What the room file and folder commands check besides the room base (room_command.h): that
// a folder named as a target or parent is one of the request's room, who may change a file or
// folder (bit 5 or the admin flag for any, bit 4 for one's own), and the pictures they store
// or read whole. Called from a command's checks and reads, on its lease; throws what the
// database throws.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class command_call;
class sql_connection;

// Folder 0, the room's top level, or a folder of the room.
bool folder_in_room(command_call& call, std::uint64_t folder_id, std::uint64_t room_id);
// Where a new or changed file or folder goes: 9 for a name (when `names`) trimmed to nothing,
// 7 for one over max_file_name_bytes, 8 for a folder (when `places`) not of the room; else 0.
data_status placement(command_call& call, bool names, const std::string& name, bool places, std::uint64_t folder_id,
                      std::uint64_t room_id);

// The most folders one chain holds from a room's top level down: a folder is made only under a
// parent less deep, and moved only under one. Deeper than any filing needs. A move carries its
// subtree along, so moves can still make a chain deeper; the walk that tells a parent's depth on
// the server strand reads no more folders than this, however deep a chain is, and the removals
// of a folder, a room and a channel take a chain of any depth.
inline constexpr std::uint64_t max_folder_depth = 64;

// Where a folder may go under `parent_id` (0: the top level), asked on a change's own lease:
// refused with 9 when `moved` (0 for a new folder) is the parent or lies above it, with 7 when
// the parent is max_folder_depth folders deep (or deeper), else proceed.
verdict folder_parent_within(sql_connection& connection, std::uint64_t parent_id, std::uint64_t moved);

// The room, and the folder (0: its top level) in it, asked again on a change's own lease where
// the row naming them is written: refused with 8 when either went since the checks (while an
// upload's bytes came, or before the change reached the strand), else proceed.
verdict place_remains(sql_connection& connection, std::uint64_t room_id, std::uint64_t folder_id);

// A picture sent with a folder, stored whole before its row is written: 0 (also for no
// bytes), 4 for bytes that are not the digest's, 7 for a picture that could not be read back
// in one frame. `claim` keeps the stored file until the row naming it is committed.
data_status store_picture(command_call& call, const std::string& bytes, const std::string& digest,
                          file_write_claim& claim);

// The caller may change an object owned by `owner_id`: bit 5 or the admin flag for any, bit 4
// for its own.
bool may_change_owned(command_call& call, std::uint64_t owner_id);

} // namespace tav
