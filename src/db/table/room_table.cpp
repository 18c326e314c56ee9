/*
 * Reads and writes the rows of the room table, tests who owns, sees or manages a room, and builds
 * the room_data records handed to a reader. The four SELECT texts that return whole rooms share
 * one order of 22 columns, because room_from_row picks columns by position: a change to one list
 * has to be made in all four and in that reader. The forms with a user join that user's read state
 * and count unread texts, while the forms without one select zeros in those places. A new room
 * goes through room_post, which serves both the lookup by nonce and the insert; an edit goes
 * through room_edit_assignments into one UPDATE. The functions at the end lease a connection and
 * call the form that takes one.
 */
#include "db/table/room_table.h"

#include "core/permissions.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "db/sql_savepoint.h"
#include "db/sql_write.h"
#include "db/table/channel_access_table.h"
#include "db/table/permission_sql.h"
#include "db/table/room_file_table.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "message/atomic_bits.h"
#include "message/room/room_add_request.h"
#include "message/room/room_edit_request.h"
#include "message/room_data.h"

namespace tav {
namespace {

constexpr std::string_view is_owner_sql = "SELECT 1 FROM room WHERE id = ? AND owner_id = ?";
// IFNULL turns a missing channel into 0, the value the two sight functions test for before they
// ask about a channel.
constexpr std::string_view channel_id_sql = "SELECT IFNULL(channel_id, 0) FROM room WHERE id = ?";
constexpr std::string_view is_social_sql = "SELECT 1 FROM room WHERE id = ? AND social_id IS NOT NULL";
// A room without a channel counts as lying in channel 0.
constexpr std::string_view in_other_channel_sql = "SELECT 1 FROM room WHERE id = ? AND IFNULL(channel_id, 0) <> ?";

// The channel is the room's own: a request that names another channel is refused, so a room
// of a secret channel is never reached through a public one.
const std::string& can_access_sql()
{
    // The text is put together on the first call and kept for the life of the program. The inner
    // join drops a room whose channel_id is NULL, so a room without a channel matches for nobody.
    // The "?" passed in is the placeholder for the user and is repeated inside the condition, so
    // the values bound in room_can_access must follow that text.
    static const std::string text = "SELECT 1 FROM room AS r INNER JOIN channel AS c ON c.id = r.channel_id WHERE "
                                    "r.id = ? AND c.id = ? AND " +
                                    sees_channel_sql("?");
    return text;
}

const std::string& has_permission_sql()
{
    // Same shape as can_access_sql, with the managing condition in place of the seeing one. Here
    // too a room without a channel gives no row.
    static const std::string text = "SELECT 1 FROM room AS rm INNER JOIN channel AS c ON c.id = rm.channel_id WHERE "
                                    "rm.id = ? AND c.id = ? AND " +
                                    manages_channel_sql("?");
    return text;
}

// The four zeros at the end stand where the user forms select muted, last_read_id, unread and
// unread_mentions, so one reader serves both kinds of row.
constexpr std::string_view room_sql =
    "SELECT id, channel_id, owner_id, social_id, category, color, created, description, glyph, image_hash, "
    "image_height, image_size, image_width, modified, name, rank, status, type, 0, 0, 0, 0 FROM room WHERE id = ?";
constexpr std::string_view rooms_sql =
    "SELECT id, channel_id, owner_id, social_id, category, color, created, description, glyph, image_hash, "
    "image_height, image_size, image_width, modified, name, rank, status, type, 0, 0, 0, 0 FROM room";
// The unary plus keeps a mention count on the room's index: without statistics the planner
// takes the user's, and counts every mention of the user once per room.
constexpr std::string_view user_room_sql =
    "SELECT r.id, r.channel_id, r.owner_id, r.social_id, r.category, r.color, r.created, r.description, r.glyph, "
    "r.image_hash, r.image_height, r.image_size, r.image_width, r.modified, r.name, r.rank, r.status, r.type, "
    "urs.muted, urs.last_read_id, (SELECT COUNT(1) FROM room_text WHERE room_id = r.id AND id > "
    "IFNULL(urs.last_read_id, 0)) AS unread, (SELECT COUNT(1) FROM room_text_mention WHERE room_id = r.id AND "
    "+user_id = ? AND +text_id > IFNULL(urs.last_read_id, 0)) AS unread_mentions FROM room AS r LEFT JOIN "
    "user_room_state AS urs ON urs.owner_id = ? AND r.id = urs.room_id WHERE id = ?";
// The user's id is bound twice, first for the mention count and then for the join. It chooses
// flags and counts, not rooms: the text has no WHERE, so rooms the user cannot see are listed too.
// The LEFT JOIN keeps a room for which the user has no state row; last_read_id then counts as 0
// and each text of the room with an id above 0 is unread. With last_read_id 40 and texts 38, 41
// and 45, unread is 2.
constexpr std::string_view user_rooms_sql =
    "SELECT r.id, r.channel_id, r.owner_id, r.social_id, r.category, r.color, r.created, r.description, r.glyph, "
    "r.image_hash, r.image_height, r.image_size, r.image_width, r.modified, r.name, r.rank, r.status, r.type, "
    "urs.muted, urs.last_read_id, (SELECT COUNT(1) FROM room_text WHERE room_id = r.id AND id > "
    "IFNULL(urs.last_read_id, 0)) AS unread, (SELECT COUNT(1) FROM room_text_mention WHERE room_id = r.id AND "
    "+user_id = ? AND +text_id > IFNULL(urs.last_read_id, 0)) AS unread_mentions FROM room AS r LEFT JOIN "
    "user_room_state AS urs ON urs.owner_id = ? AND r.id = urs.room_id";

// Fits all four room SELECTs above, since each puts social_id right after owner_id.
std::shared_ptr<room_data> read_room(sql_query* query, std::uint64_t user_id)
{
    return room_from_row(query, user_id, room_row_layout::social_after_owner);
}

// Runs the query itself, so a statement must have its values bound before it is passed in. The
// single-room forms do not come through here; they step to their row with has_row.
std::vector<std::shared_ptr<room_data>> read_rooms(sql_query* query, std::uint64_t user_id)
{
    query->run();
    return read_rows(query, [user_id](sql_query* row) { return read_room(row, user_id); });
}

// Within a channel the rooms keep the order in which the query gave them. A channel without rooms
// gets no entry, so a caller must not expect a key for each channel.
rooms_by_channel group_rooms(sql_query* query, std::uint64_t user_id)
{
    rooms_by_channel groups;
    for (auto& room : read_rooms(query, user_id)) {
        // Copied out while `room` still holds the record, since the next line moves the pointer
        // into its group.
        const auto channel_id = room->channel_id;
        groups[channel_id].push_back(std::move(room));
    }
    return groups;
}

// A cleared text column: NULL for an empty value.
sql_variant text_or_null(const std::string& value, bool blob = false)
{
    // The blob flag matters for a value with content; an empty one becomes NULL either way.
    return value.empty() ? sql_variant(nullptr) : sql_variant(std::string_view(value), blob);
}

// For columns in which 0 means "not set": an edit that sends 0 clears the column instead of
// storing a zero.
template <class Number>
sql_variant number_or_null(Number value)
{
    return value == 0 ? sql_variant(nullptr) : sql_variant(value);
}

// Text of a room with a social id is bound as a blob, other text as plain text. Unlike
// text_or_null it keeps an empty value as an empty value.
sql_variant room_text(const std::string& value, std::uint64_t social_id)
{
    return {std::string_view(value), social_id != 0};
}

} // namespace

// Needs a row with all 22 columns, including the four of the user's state, in one of the two
// layouts.
std::shared_ptr<room_data> room_from_row(sql_query* query, std::uint64_t user_id, room_row_layout layout)
{
    // The columns from category to rank stand one place later when social_id precedes them.
    const int social = layout == room_row_layout::social_after_owner ? 3 : 15;
    // `block` is the place of category, and the eleven columns after it follow in a fixed order.
    // With social_id after owner_id the block starts at 4 and rank is 4 + 11 = 15; in the other
    // layout it starts at 3, rank is 14 and social_id fills 15. Both therefore end at 15, which is
    // why status onwards can use fixed numbers.
    const int block = layout == room_row_layout::social_after_owner ? 4 : 3;
    auto room = std::make_shared<room_data>();
    room->id = query->get_uint64(0);
    room->channel_id = query->get_uint64(1);
    room->owner_id = query->get_uint64(2);
    // The test for 0 keeps a read without a user from being marked as the owner's when the row's
    // owner also reads as 0.
    set_bits(room->bits, room_data::bit_owner, user_id != 0 && room->owner_id == user_id);
    room->social_id = query->get_uint64(social);
    room->set_category(query->get_string_view(block));
    room->color = query->get_uint32(block + 1);
    room->created = query->get_uint64(block + 2);
    room->set_description(query->get_string_view(block + 3));
    room->set_glyph(query->get_string_view(block + 4));
    room->set_image_hash(query->get_string_view(block + 5));
    room->image_height = query->get_uint32(block + 6);
    room->image_size = query->get_uint32(block + 7);
    room->image_width = query->get_uint32(block + 8);
    room->modified = query->get_uint64(block + 9);
    room->set_name(query->get_string_view(block + 10));
    room->rank = query->get_uint32(block + 11);
    room->status = query->get_uint8(16);
    room->type = query->get_uint8(17);
    set_bits(room->bits, room_data::bit_muted, query->get_bool(18));
    room->last_read_id = query->get_uint64(19);
    // Both counts come from the database as 64-bit numbers and are narrowed to the 32-bit fields
    // of the record.
    room->unread = static_cast<std::uint32_t>(query->get_uint64(20));
    room->unread_mentions = static_cast<std::uint32_t>(query->get_uint64(21));
    return room;
}

bool room_exists(sql_connection* connection, std::uint64_t id)
{
    return sql_exists_where(connection, "room", {id, "id"});
}

bool room_is_owner(sql_connection* connection, std::uint64_t id, std::uint64_t owner_id)
{
    return query_has_row(connection, is_owner_sql, id, owner_id);
}

bool room_is_social(sql_connection* connection, std::uint64_t id)
{
    return query_bool(connection, is_social_sql, id);
}

// False also for an id that names no room, so false does not prove that the room exists. A room
// without a channel gives false for channel 0 and true for channel 5.
bool room_in_other_channel(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id)
{
    return query_has_row(connection, in_other_channel_sql, room_id, channel_id);
}

bool room_can_access(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id,
                     std::uint64_t user_id)
{
    // Eight values in the order of the placeholders: the room, the channel, then the six of the
    // seeing condition (the user four times, the secret flag twice). If the text of
    // sees_channel_sql changes its placeholders, this list must change with it.
    return query_has_row(connection, can_access_sql(), room_id, channel_id, user_id, user_id, user_id, user_id,
                         permissions::secret_channel, permissions::secret_channel);
}

bool room_has_permission(sql_connection* connection, std::uint64_t room_id, std::uint64_t channel_id,
                         std::uint64_t user_id)
{
    // Eleven values: the room and channel, then nine for the managing condition, in which user and
    // flag values alternate. They are matched by position alone, so swapping two of them would
    // still run but would test the wrong thing.
    return query_has_row(connection, has_permission_sql(), room_id, channel_id, user_id, permissions::public_channel,
                         permissions::public_channel, user_id, permissions::secret_channel,
                         permissions::secret_channel, user_id, user_id, user_id);
}

std::uint64_t room_get_channel_id(sql_connection* connection, std::uint64_t room_id)
{
    return query_uint64(connection, channel_id_sql, room_id);
}

// The sight of a room is that of its channel, so the room is first resolved to its channel.
// Without a channel the answer is a set with no one in it, not an empty optional; a caller must
// keep the two apart.
std::optional<std::set<std::uint64_t>> room_get_sight_among(sql_connection* connection, std::uint64_t room_id,
                                                            const std::set<std::uint64_t>& candidates)
{
    const auto channel_id = query_uint64(connection, channel_id_sql, room_id);
    if (channel_id == 0)
        return std::set<std::uint64_t>{};
    return channel_get_sight_among(connection, channel_id, candidates);
}

// Resolves the channel as room_get_sight_among does, and passes the limit on unchanged. Without a
// channel it answers a default-made value and the limit plays no part.
channel_sight_within room_get_sight_within(sql_connection* connection, std::uint64_t room_id, std::size_t limit)
{
    const auto channel_id = query_uint64(connection, channel_id_sql, room_id);
    if (channel_id == 0)
        return {};
    return channel_get_sight_within(connection, channel_id, limit);
}

// Reads for no user: the owner flag stays off and the muted flag, last read id and unread counts
// come from the zeros in the SELECT. Null when no room has the id.
std::shared_ptr<room_data> room_get(sql_connection* connection, std::uint64_t id)
{
    const auto statement = sql_prepare_statement(connection, room_sql);
    bind_values(statement.get(), id);
    return has_row(statement.get()) ? read_room(statement.get(), 0) : nullptr;
}

std::shared_ptr<room_data> room_get(sql_connection* connection, std::uint64_t id, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_room_sql);
    // The order is that of the placeholders in the text: the user for the mention count, the user
    // for the joined state, then the room.
    bind_values(statement.get(), user_id, user_id, id);
    return has_row(statement.get()) ? read_room(statement.get(), user_id) : nullptr;
}

std::vector<std::shared_ptr<room_data>> room_get_rooms(sql_connection* connection)
{
    const auto query = sql_prepare_query(connection, rooms_sql);
    return read_rooms(query.get(), 0);
}

std::vector<std::shared_ptr<room_data>> room_get_rooms(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_rooms_sql);
    bind_values(statement.get(), user_id, user_id);
    return read_rooms(statement.get(), user_id);
}

rooms_by_channel room_get_rooms_by_channel(sql_connection* connection)
{
    const auto query = sql_prepare_query(connection, rooms_sql);
    return group_rooms(query.get(), 0);
}

rooms_by_channel room_get_rooms_by_channel(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_rooms_sql);
    bind_values(statement.get(), user_id, user_id);
    return group_rooms(statement.get(), user_id);
}

std::string room_get_image_hash(sql_connection* connection, std::uint64_t id)
{
    return select_string_by(connection, "room", "image_hash", {id, "id"});
}

std::optional<room_name_channel> room_get_name_channel(sql_connection* connection, std::uint64_t id)
{
    const auto row = sql_select_row_where(connection, "room", "name,channel_id", {id, "id"});
    if (!row)
        return std::nullopt;
    // The name is copied into a string because the view points into `row`, which is gone once the
    // function returns.
    return room_name_channel{std::string(row->get_string_view("name")), row->get_uint64("channel_id")};
}

namespace {

// Every column of a new room but `created`.
sql_column_values room_post(const room_add_request& add, std::uint64_t owner_id, bool with_image)
{
    // The request's timestamp is stored as the nonce, which is what room_find_by_nonce searches
    // by. Each value_if carries the condition under which an optional column has a value: rank 0,
    // channel 0 or an empty glyph count as not given. The four picture columns hang on the one
    // flag with_image, so they are filled together or not at all.
    return {{add.color, "color"},
            {room_text(add.name, add.social_id), "name"},
            {add.timestamp, "nonce"},
            {owner_id, "owner_id"},
            {add.room_type, "type"},
            {value_if(!add.category.empty(), std::string_view(add.category)), "category"},
            {value_if(add.channel_id != 0, add.channel_id), "channel_id"},
            {value_if(!add.description.empty(), room_text(add.description, add.social_id)), "description"},
            {value_if(!add.glyph.empty(), std::string_view(add.glyph)), "glyph"},
            {value_if(with_image, sql_variant(std::string_view(add.image_hash), true)), "image_hash"},
            {value_if(with_image, add.image_height), "image_height"},
            {value_if(with_image, add.image_size), "image_size"},
            {value_if(with_image, add.image_width), "image_width"},
            {value_if(add.rank != 0, add.rank), "rank"},
            {value_if(add.social_id != 0, add.social_id), "social_id"}};
}

} // namespace

// Looks for the row by owner and nonce and passes the same columns the insert writes, so
// with_image must be what room_insert would be given for this request. `created` is not among
// them, as it comes from the caller and not from the request.
std::optional<posted_row> room_find_by_nonce(sql_connection* connection, const room_add_request& add,
                                             std::uint64_t owner_id, bool with_image)
{
    return find_posted_row(connection, "room", {{owner_id, "owner_id"}, {add.timestamp, "nonce"}},
                           room_post(add, owner_id, with_image));
}

std::uint64_t room_insert(sql_connection* connection, const room_add_request& add, std::uint64_t owner_id,
                          std::uint64_t created, bool with_image)
{
    return sql_insert_or_touch_returning(connection, "room", "id",
                                         written_columns(created, room_post(add, owner_id, with_image)));
}

std::vector<sql_column_value> room_edit_assignments(const room_edit_request& edit, bool social, bool picture,
                                                    std::uint64_t modified)
{
    // `modified` goes in first and unconditionally, so the UPDATE has something to set even when
    // the edit names no field.
    sql_column_values assignments{{modified, "modified"}};
    if (edit.has_category())
        assignments.push_back({text_or_null(edit.category), "category"});
    if (edit.has_color())
        assignments.push_back({edit.color, "color"});
    // `social` comes from the caller and decides blob or text here and for the name;
    // edit.social_id is not consulted, even when the same edit changes it.
    if (edit.has_description())
        assignments.push_back({text_or_null(edit.description, social), "description"});
    if (edit.has_glyph())
        assignments.push_back({text_or_null(edit.glyph), "glyph"});
    // Three cases: a picture named with empty bytes clears all four columns; one with bytes is
    // written when `picture` is set; one with bytes but without `picture` leaves the stored
    // columns as they are.
    if (edit.has_image() && edit.image.empty()) {
        for (const sql_name column : {sql_name("image_hash"), sql_name("image_height"), sql_name("image_size"),
                                      sql_name("image_width")})
            assignments.push_back({nullptr, column});
    } else if (edit.has_image() && picture) {
        assignments.push_back({sql_variant(std::string_view(edit.image_hash), true), "image_hash"});
        assignments.push_back({edit.image_height, "image_height"});
        assignments.push_back({edit.image_size, "image_size"});
        assignments.push_back({edit.image_width, "image_width"});
    }
    // The name is written as it comes, without the turn to NULL that an empty category,
    // description or glyph gets.
    if (edit.has_name())
        assignments.push_back({sql_variant(std::string_view(edit.name), social), "name"});
    // Rank 0 and social id 0 are stored as NULL, in line with room_post, which treats 0 as not
    // given. Color and status are written as sent, zero included.
    if (edit.has_rank())
        assignments.push_back({number_or_null(edit.rank), "rank"});
    if (edit.has_social_id())
        assignments.push_back({number_or_null(edit.social_id), "social_id"});
    if (edit.has_status())
        assignments.push_back({edit.status, "status"});
    return assignments;
}

std::uint32_t room_update(sql_connection* connection, const room_edit_request& edit, bool social, bool picture,
                          std::uint64_t modified)
{
    return static_cast<std::uint32_t>(sql_update_where(
        connection, "room", room_edit_assignments(edit, social, picture, modified), {edit.room_id, "id"}));
}

std::uint32_t room_remove(sql_connection* connection, std::uint64_t id)
{
    // The order matters. The savepoint opens first, because room_folders_unnest may run only
    // inside the transaction or savepoint that deletes the room. The folders are lifted next,
    // while their rows still exist, so that the cascade of the delete meets shallow chains. The
    // release comes last and is not reached when either step throws.
    sql_savepoint savepoint(connection, "room_remove");
    room_folders_unnest(connection, id);
    // This is the count for the room table alone; the folders moved before it and the rows that go
    // by cascade are not meant to be read from it.
    const auto removed = static_cast<std::uint32_t>(sql_remove_where(connection, "room", {id, "id"}));
    savepoint.release();
    return removed;
}

// Pooled forms.

bool room_is_owner(std::uint64_t id, std::uint64_t owner_id)
{
    // Passing `c` first selects the overload that takes a connection: a pointer does not turn into
    // an integer, so the call cannot come back to this function. The other pooled forms rely on
    // the same.
    return sql_pooled([&](sql_connection* c) { return room_is_owner(c, id, owner_id); });
}

bool room_is_social(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return room_is_social(c, id); });
}

bool room_can_access(std::uint64_t room_id, std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_can_access(c, room_id, channel_id, user_id); });
}

bool room_has_permission(std::uint64_t room_id, std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_has_permission(c, room_id, channel_id, user_id); });
}

std::optional<std::set<std::uint64_t>> room_get_sight_among(std::uint64_t room_id,
                                                            const std::set<std::uint64_t>& candidates)
{
    // The candidates are captured by reference, so the set is not copied for the call.
    return sql_pooled([&](sql_connection* c) { return room_get_sight_among(c, room_id, candidates); });
}

std::shared_ptr<room_data> room_get(std::uint64_t id)
{
    return sql_pooled([&](sql_connection* c) { return room_get(c, id); });
}

std::shared_ptr<room_data> room_get(std::uint64_t id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_get(c, id, user_id); });
}

std::vector<std::shared_ptr<room_data>> room_get_rooms()
{
    return sql_pooled([&](sql_connection* c) { return room_get_rooms(c); });
}

std::vector<std::shared_ptr<room_data>> room_get_rooms(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return room_get_rooms(c, user_id); });
}

rooms_by_channel room_get_rooms_by_channel()
{
    return sql_pooled([&](sql_connection* c) { return room_get_rooms_by_channel(c); });
}

rooms_by_channel room_get_rooms_by_channel(std::uint64_t user_id)
{
    // The whole map is built inside the lambda, so all rows have been read by the time the call on
    // the leased connection returns.
    return sql_pooled([&](sql_connection* c) { return room_get_rooms_by_channel(c, user_id); });
}

} // namespace tav
