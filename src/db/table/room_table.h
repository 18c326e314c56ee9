// Rooms: whether a user may see a room (room_can_access) or manage it
// (room_has_permission), the users who may see it (the audience of its notifications),
// ownership and social tests, and reads of rooms as records, plain or with the reader's
// state (muted, last read text, unread texts and mentions), one, all, or all grouped by
// channel, and a room's whole row for the room entity. A room is seen through its own
// channel: every user for a public channel; for a secret one its direct members, the
// holders of a role linked to it, and its owner while it holds the secret-channel
// permission. A permission is held as user_has_permission holds it (one role of the user, or
// role 1); the rules are those of the channel checks (permission_sql.h). Each takes the
// caller's leased connection; the forms without one lease their own for the call. A database
// failure throws sql_exception.
#pragma once

#include "db/sql_column_value.h"
#include "db/table/channel_access_table.h"
#include "db/table/posted_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tav {

class room_add_request;
class room_data;
class room_edit_request;
class sql_connection;
class sql_query;

// Whether a room has the id.
bool room_exists(sql_connection* connection, std::uint64_t id);
bool room_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id);
bool room_is_owner(std::uint64_t id, std::uint64_t owner_id);
// The room exists and has a social_id.
bool room_is_social(sql_connection* connection, std::uint64_t id);
bool room_is_social(std::uint64_t id);

// The room exists and lies in a channel other than channel_id (a room without a channel lies
// in channel 0).
bool room_in_other_channel(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id);

// The user may see the room. The room must lie in channel_id (the channel the request
// names); the rules are those of that channel.
bool room_can_access(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id,
                     std::uint64_t user_id);
bool room_can_access(std::uint64_t room_id, std::uint64_t channel_id, std::uint64_t user_id);
// The user may manage the room: the room lies in channel_id, and the user holds the
// public-channel permission for a public channel, or the secret-channel permission for a
// secret one of which the user is owner, direct member or role member.
bool room_has_permission(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id,
                         std::uint64_t user_id);
bool room_has_permission(std::uint64_t room_id, std::uint64_t channel_id, std::uint64_t user_id);
// The channel the room lies in; 0 for a room without a channel or gone.
std::uint64_t room_get_channel_id(sql_connection* connection, std::uint64_t room_id);
// Who may see the room, for the fan-out of its news, without a walk of the user table nor a
// read of its whole audience. Of the candidates, those who may see the room now
// (channel_get_sight_among of its channel): no value when its channel is public (every user
// sees it); none for a room without a channel or gone.
std::optional<std::set<std::uint64_t>> room_get_sight_among(sql_connection* connection, std::uint64_t room_id,
                                                            const std::set<std::uint64_t>& candidates);
std::optional<std::set<std::uint64_t>> room_get_sight_among(std::uint64_t room_id,
                                                            const std::set<std::uint64_t>& candidates);
// Who may see the room, read from its channel's own rows while they name at most `limit` users
// (channel_get_sight_within of its channel); nobody for a room without a channel or gone.
channel_sight_within room_get_sight_within(sql_connection* connection, std::uint64_t room_id, std::size_t limit);

// Plain reads carry no reader state and no owner flag. Empty when there is no such room.
std::shared_ptr<room_data> room_get(sql_connection* connection, std::uint64_t id);
std::shared_ptr<room_data> room_get(std::uint64_t id);
std::shared_ptr<room_data> room_get(sql_connection* connection, std::uint64_t id, std::uint64_t user_id);
std::shared_ptr<room_data> room_get(std::uint64_t id, std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> room_get_rooms(sql_connection* connection);
std::vector<std::shared_ptr<room_data>> room_get_rooms();
std::vector<std::shared_ptr<room_data>> room_get_rooms(sql_connection* connection, std::uint64_t user_id);
std::vector<std::shared_ptr<room_data>> room_get_rooms(std::uint64_t user_id);
// Keyed by channel id (0 for rooms without a channel).
using rooms_by_channel = std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<room_data>>>;
rooms_by_channel room_get_rooms_by_channel(sql_connection* connection);
rooms_by_channel room_get_rooms_by_channel();
rooms_by_channel room_get_rooms_by_channel(sql_connection* connection, std::uint64_t user_id);
rooms_by_channel room_get_rooms_by_channel(std::uint64_t user_id);

// Where a room statement puts social_id: after owner_id (the room reads), or after rank (the
// room lists of a channel). The 22 columns are otherwise: id, channel_id, owner_id, category,
// color, created, description, glyph, image_hash, image_height, image_size, image_width,
// modified, name, rank, status, type, muted, last_read_id, unread, unread_mentions.
enum class room_row_layout : std::uint8_t { social_after_owner, social_after_rank };

// The owner flag marks a room that user_id owns (0: none).
std::shared_ptr<room_data> room_from_row(sql_query* query, std::uint64_t user_id, room_row_layout layout);

// The raw digest of the room's picture; empty without a picture or a room.
std::string room_get_image_hash(sql_connection* connection, std::uint64_t id);
// What a room's push names: the room's name and its own channel (0 for none). Empty when
// there is no such room.
struct room_name_channel
{
    std::string name;
    std::uint64_t channel_id = 0;
};
std::optional<room_name_channel> room_get_name_channel(sql_connection* connection, std::uint64_t id);

// The room an owner created with a request of that timestamp (its nonce), and whether it is
// this request's room: every column as room_insert would write it. Empty when there is none.
std::optional<posted_row> room_find_by_nonce(sql_connection* connection, const room_add_request& add,
                                             std::uint64_t owner_id, bool with_image);
// Writes a new room of the owner from a creation request, or stamps `modified` of the room
// that owner and nonce already made: the request's timestamp is the nonce; name and
// description are blobs for a room with a social id; an empty category, description or glyph
// and a 0 channel, rank or social id leave their columns unwritten, and the picture columns
// are written only `with_image`. Answers the id of the room written or stamped (0 for none).
std::uint64_t room_insert(sql_connection* connection, const room_add_request& add, std::uint64_t owner_id,
                          std::uint64_t created, bool with_image);
// An edit's assignments in column order, `modified` first. `social` says whether the room
// holds raw bytes in name and description (as stored before the edit); `picture` whether a
// new picture was stored (a named empty one clears the columns either way). A named empty
// text and a named rank or social id of 0 write NULL.
std::vector<sql_column_value> room_edit_assignments(const room_edit_request& edit, bool social, bool picture,
                                                    std::uint64_t modified);
// The edit's one UPDATE; answers the rows changed.
std::uint32_t room_update(sql_connection* connection, const room_edit_request& edit, bool social, bool picture,
                          std::uint64_t modified);
// Deletes the room; its folders (however deep they nest), files, texts and state rows go by
// cascade, inside the caller's transaction when one is open, else in one of its own. Answers
// the rows deleted.
std::uint32_t room_remove(sql_connection* connection, std::uint64_t id);

} // namespace tav
