// What keeps every answer that lists channels within one frame. A channel's read carries its
// record, its rooms, its roles and, for a secret channel, its direct members, each with its
// three public keys (about 4.4 KB a member); the channel overview carries every channel with
// its rooms. So a secret channel holds at most `channel_member_limit` direct members, the
// whole channel tree weighs at most `channel_tree_limit_bytes` and one channel with its rooms
// at most `channel_share_limit_bytes`: the members and a channel's share leave a fifth of a
// frame to its roles and the answer's own fields. What would pass a bound is refused with 7
// and changes nothing. Called from a change on the server strand, on its connection; throws
// what the database throws.
#pragma once

#include "command/record_bounds.h"

#include <cstdint>
#include <functional>

namespace tav {

class command_call;
class data_response;
class sql_connection;

inline constexpr std::uint64_t channel_member_limit = 128;
inline constexpr std::uint64_t channel_tree_limit_bytes = 1'040'000;
inline constexpr std::uint64_t channel_share_limit_bytes = 256 * 1024;

// Runs `write`, a change of the channel tree (a channel or a room made or edited) in the
// channel `channel_id` (0 for a channel it makes) that answers the channel it touched (0 when
// it changed nothing), and keeps it only while the tree and that channel with its rooms stay
// within their bounds; else undoes it and refuses it as above. True when kept. A change that
// adds no weight is kept whatever the tree weighs, so that a tree grown past its bound before
// never blocks one that shrinks it.
bool keep_within_channel_bounds(command_call& call, data_response& response, const char* command_name,
                                sql_connection& connection, std::uint64_t channel_id,
                                const std::function<std::uint64_t()>& write);

} // namespace tav
