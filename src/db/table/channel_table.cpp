/*
 * Reads and writes channels together with their rooms, roles and direct members. Reads prepare a
 * fixed SELECT, bind its values and turn rows into data objects by column position, so each column
 * list and its row reader must change together. Forms given a user add that reader's own state,
 * such as muted flags and unread counts; forms without one select constants in those places so
 * that one reader serves both. New channels and edits are turned into column lists for the shared
 * insert and update helpers. The forms without a connection lease one and forward to the form that
 * takes it.
 */
#include "db/table/channel_table.h"

#include "core/clock.h"
#include "db/sql_factory.h"
#include "db/sql_pooled.h"
#include "db/sql_savepoint.h"
#include "db/sql_write.h"
#include "db/table/record_weight.h"
#include "db/table/room_file_table.h"
#include "db/table/room_table.h"
#include "db/table/table_rows.h"
#include "db/table/table_statement.h"
#include "db/sql_read.h"
#include "db/sql_row.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/atomic_bits.h"
#include "message/channel_data.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/user/user_data.h"

namespace tav {
namespace {

// Column 15 is the constant 0 in place of the muted flag, since no reader is known here;
// channel_row can then read all four channel SELECTs alike.
constexpr std::string_view channel_sql =
    "SELECT id, owner_id, category, color, created, description, glyph, image_hash, image_height, image_size, "
    "image_width, modified, name, rank, secret, 0 FROM channel WHERE id = ?";
// The reader's id stands in the join condition, not in WHERE, so a channel for which the user has
// no state row still comes out, with muted as NULL.
constexpr std::string_view user_channel_sql =
    "SELECT c.id, c.owner_id, c.category, c.color, c.created, c.description, c.glyph, c.image_hash, c.image_height, "
    "c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS c LEFT JOIN "
    "user_channel_state AS ucs ON ucs.owner_id = ? AND c.id = ucs.channel_id WHERE c.id = ?";
constexpr std::string_view channels_sql =
    "SELECT id, owner_id, category, color, created, description, glyph, image_hash, image_height, image_size, "
    "image_width, modified, name, rank, secret, 0 FROM channel";
// The same columns and join as user_channel_sql without the channel filter; the reader's id is the
// one value to bind. It lists secret channels whether or not the user may see them.
constexpr std::string_view user_channels_sql =
    "SELECT c.id, c.owner_id, c.category, c.color, c.created, c.description, c.glyph, c.image_hash, c.image_height, "
    "c.image_size, c.image_width, c.modified, c.name, c.rank, c.secret, ucs.muted FROM channel AS c LEFT JOIN "
    "user_channel_state AS ucs ON ucs.owner_id = ? AND c.id = ucs.channel_id";

constexpr std::string_view roles_sql =
    "SELECT r.id, r.owner_id, r.color, r.created, r.modified, r.name, r.permissions, r.rank, r.visible FROM role AS "
    "r INNER JOIN channel_role AS cr ON cr.role_id = r.id WHERE cr.channel_id = ? ORDER BY r.name";
// The unary plus keeps a mention count on the room's index: without statistics the planner
// takes the user's, and counts every mention of the user once per room.
constexpr std::string_view user_rooms_sql =
    "SELECT r.id, r.channel_id, r.owner_id, r.category, r.color, r.created, r.description, r.glyph, r.image_hash, "
    "r.image_height, r.image_size, r.image_width, r.modified, r.name, r.rank, r.social_id, r.status, r.type, "
    "urs.muted, urs.last_read_id, (SELECT COUNT(1) FROM room_text WHERE room_id = r.id AND id > "
    "IFNULL(urs.last_read_id, 0)) AS unread, (SELECT COUNT(1) FROM room_text_mention WHERE room_id = r.id AND "
    "+user_id = ? AND +text_id > IFNULL(urs.last_read_id, 0)) AS unread_mentions FROM room AS r LEFT JOIN "
    "user_room_state AS urs ON urs.owner_id = ? AND r.id = urs.room_id WHERE channel_id = ?";
// The four closing zeros take the places of muted, last_read_id, unread and unread_mentions in
// user_rooms_sql, so both texts give 22 columns in one order.
constexpr std::string_view rooms_sql =
    "SELECT id, channel_id, owner_id, category, color, created, description, glyph, image_hash, image_height, "
    "image_size, image_width, modified, name, rank, social_id, status, type, 0, 0, 0, 0 FROM room WHERE channel_id "
    "= ?";
constexpr std::string_view room_ids_sql = "SELECT id FROM room WHERE channel_id = ?";
// Lists direct members, the rows of channel_user; a user who reaches the channel through a linked
// role is not among them. The state row joined is the one the reader keeps about each member,
// hence the owner_id test in the join.
constexpr std::string_view user_users_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, uus.muted FROM user AS u "
    "INNER JOIN channel_user AS cu ON cu.user_id = u.id LEFT JOIN user_user_state AS uus ON uus.user_id = u.id AND "
    "uus.owner_id = ? WHERE cu.channel_id = ? ORDER BY u.name";
// The constant 0 fills column 14, where user_users_sql has the muted flag.
constexpr std::string_view users_sql =
    "SELECT u.id, u.active, u.avatar, u.created, u.dilithium_public_key, u.ed25519_public_key, u.hash, u.image_hash, "
    "u.image_height, u.image_size, u.image_width, u.kyber_public_key, u.modified, u.name, 0 FROM user AS u INNER "
    "JOIN channel_user AS cu ON cu.user_id = u.id WHERE cu.channel_id = ? ORDER BY u.name";

// Counts direct members and leaves out the one user given second.
constexpr std::string_view count_users_sql = "SELECT COUNT(*) FROM channel_user WHERE channel_id = ? AND user_id <> ?";

// The weight the tree's totals give: the whole tree's (channel 0) and the channel's.
constexpr std::string_view weigh_sql =
    "SELECT channel_id, channels, channel_bytes, rooms, room_bytes FROM channel_tree_weight WHERE channel_id IN (0, ?)";

// 16 columns: id, owner_id, category, color, created, description, glyph, image_hash,
// image_height, image_size, image_width, modified, name, rank, secret, muted.
std::shared_ptr<channel_data> channel_row(sql_query* query)
{
    // Reads by position, so moving a column in one of the four channel SELECTs without moving it
    // here would fill the wrong field, often without an error.
    auto channel = std::make_shared<channel_data>();
    channel->id = query->get_uint64(0);
    channel->owner_id = query->get_uint64(1);
    channel->set_category(query->get_string_view(2));
    channel->color = query->get_uint32(3);
    channel->created = query->get_uint64(4);
    channel->set_description(query->get_string_view(5));
    channel->set_glyph(query->get_string_view(6));
    channel->set_image_hash(query->get_string_view(7));
    channel->image_height = query->get_uint32(8);
    channel->image_size = query->get_uint32(9);
    channel->image_width = query->get_uint32(10);
    channel->modified = query->get_uint64(11);
    channel->set_name(query->get_string_view(12));
    channel->rank = query->get_uint32(13);
    // Secret and muted share the one `bits` member, so each goes in by its own mask and leaves the
    // other as it is.
    set_bits(channel->bits, channel_data::bit_secret, query->get_bool(14));
    set_bits(channel->bits, channel_data::bit_muted, query->get_bool(15));
    return channel;
}

// Runs the query itself, so a caller with parameters must have bound them all before the call and
// must not run it first.
std::vector<std::shared_ptr<channel_data>> read_channels(sql_query* query)
{
    query->run();
    return read_rows(query, channel_row);
}

// A user_id of 0 goes with rooms_sql, which has no reader; otherwise it is the reader whose state
// the query joined.
std::vector<std::shared_ptr<room_data>> read_rooms(sql_query* query, std::uint64_t user_id)
{
    query->run();
    // Both room SELECTs put social_id right after rank, and this layout value tells the shared row
    // reader so.
    return read_rows(query, [user_id](sql_query* row) {
        return room_from_row(row, user_id, room_row_layout::social_after_rank);
    });
}

// Column 14 carries the reader's muted flag toward the user.
std::vector<std::shared_ptr<user_data>> read_users(sql_query* query, std::uint64_t user_id)
{
    query->run();
    return read_rows(query, [user_id](sql_query* row) {
        // user_from_row is shared with other queries, so the muted flag is set apart, from the
        // last column of the two member SELECTs.
        auto user = user_from_row(row, user_id);
        set_bits(user->bits, user_data::bit_muted, row->get_bool(14));
        return user;
    });
}

// Links a role or a user to a channel, depending on the table and the member column passed in. The
// two names must belong together: channel_role with role_id, channel_user with user_id.
std::uint32_t member_upsert(sql_connection* connection, sql_name table, sql_name member, std::uint64_t channel_id,
                            std::uint64_t member_id)
{
    // The link's `created` time is taken from this machine's clock at the call, in milliseconds,
    // not from the caller.
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    return static_cast<std::uint32_t>(
        sql_upsert(connection, table, {{channel_id, "channel_id"}, {member_id, member}, {now, "created"}}));
}

std::int32_t member_remove(sql_connection* connection, sql_name table, sql_name member, std::uint64_t channel_id,
                           std::uint64_t member_id)
{
    // Both columns have to match, so other members of the channel and the same member's links to
    // other channels stay. The count is 0 when there was no such link.
    return sql_remove_where_all(connection, table, {{channel_id, "channel_id"}, {member_id, member}});
}

} // namespace

std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, channel_sql);
    bind_values(statement.get(), channel_id);
    // The statement is bound but not run at this point; has_row takes it from there, and
    // channel_row then reads the row it stands on. Null means that there is no such channel.
    return has_row(statement.get()) ? channel_row(statement.get()) : nullptr;
}

std::shared_ptr<channel_data> channel_get(sql_connection* connection, std::uint64_t channel_id,
                                          std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_channel_sql);
    // The reader comes first because the join's placeholder stands before the one in WHERE. Both
    // are 64-bit ids, so swapping them would compile and quietly give the wrong rows.
    bind_values(statement.get(), user_id, channel_id);
    return has_row(statement.get()) ? channel_row(statement.get()) : nullptr;
}

std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection)
{
    // A plain query is enough here, as channels_sql has no parameters.
    const auto query = sql_prepare_query(connection, channels_sql);
    return read_channels(query.get());
}

std::vector<std::shared_ptr<channel_data>> channel_get_all(sql_connection* connection, std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_channels_sql);
    bind_values(statement.get(), user_id);
    return read_channels(statement.get());
}

std::uint32_t channel_role_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id)
{
    // Both names are fixed here, so callers choose the pairing by the function they call and
    // cannot mix the tables.
    return member_upsert(connection, "channel_role", "role_id", channel_id, role_id);
}

std::int32_t channel_role_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t role_id)
{
    return member_remove(connection, "channel_role", "role_id", channel_id, role_id);
}

std::uint32_t channel_user_upsert(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return member_upsert(connection, "channel_user", "user_id", channel_id, user_id);
}

std::int32_t channel_user_remove(sql_connection* connection, std::uint64_t channel_id, std::uint64_t user_id)
{
    return member_remove(connection, "channel_user", "user_id", channel_id, user_id);
}

std::vector<std::shared_ptr<role_data>> channel_get_roles(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, roles_sql);
    bind_values(statement.get(), channel_id);
    statement->run();
    // The rows come ordered by role name and keep that order in the vector.
    return read_rows(statement.get(), [user_id](sql_query* row) { return role_from_row(row, user_id, false); });
}

std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_rooms_sql);
    // The reader is bound twice before the channel: for the mention count, then for the state
    // join. With last_read_id 10 and texts 9, 11 and 12, unread is 2; without a state row IFNULL
    // gives 0, so every text with an id above 0 counts as unread.
    bind_values(statement.get(), user_id, user_id, channel_id);
    return read_rooms(statement.get(), user_id);
}

std::vector<std::shared_ptr<room_data>> channel_get_rooms(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, rooms_sql);
    bind_values(statement.get(), channel_id);
    // No reader: user 0 is passed on, and muted, last read and both unread counts are the zeros
    // from rooms_sql.
    return read_rooms(statement.get(), 0);
}

std::set<std::uint64_t> channel_get_room_ids(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, room_ids_sql);
    bind_values(statement.get(), channel_id);
    // Handed over bound but not run, unlike the row reads above, which call run themselves or
    // through read_rooms and read_users.
    return read_id_set(statement.get());
}

std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id,
                                                          std::uint64_t user_id)
{
    const auto statement = sql_prepare_statement(connection, user_users_sql);
    // The reader stands in the join and the channel in WHERE, so the reader is bound first, the
    // other way round from this function's own parameters.
    bind_values(statement.get(), user_id, channel_id);
    return read_users(statement.get(), user_id);
}

std::vector<std::shared_ptr<user_data>> channel_get_users(sql_connection* connection, std::uint64_t channel_id)
{
    const auto statement = sql_prepare_statement(connection, users_sql);
    bind_values(statement.get(), channel_id);
    return read_users(statement.get(), 0);
}

// Pooled forms.

std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id)
{
    // The connection as first argument picks the overload above, so this does not call itself; the
    // lease is held for this one call. Two pooled calls may therefore see different states of the
    // database. The forms below follow the same pattern.
    return sql_pooled([&](sql_connection* c) { return channel_get(c, channel_id); });
}

std::shared_ptr<channel_data> channel_get(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get(c, channel_id, user_id); });
}

std::vector<std::shared_ptr<channel_data>> channel_get_all()
{
    return sql_pooled([&](sql_connection* c) { return channel_get_all(c); });
}

std::vector<std::shared_ptr<channel_data>> channel_get_all(std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_all(c, user_id); });
}

std::uint32_t channel_role_upsert(std::uint64_t channel_id, std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_role_upsert(c, channel_id, role_id); });
}

std::int32_t channel_role_remove(std::uint64_t channel_id, std::uint64_t role_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_role_remove(c, channel_id, role_id); });
}

std::uint32_t channel_user_upsert(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_user_upsert(c, channel_id, user_id); });
}

std::int32_t channel_user_remove(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_user_remove(c, channel_id, user_id); });
}

std::vector<std::shared_ptr<role_data>> channel_get_roles(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_roles(c, channel_id, user_id); });
}

std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id, std::uint64_t user_id)
{
    // Here both ids go through, so the rooms carry the reader's state; the form with the channel
    // alone gives zeros in its place.
    return sql_pooled([&](sql_connection* c) { return channel_get_rooms(c, channel_id, user_id); });
}

std::vector<std::shared_ptr<room_data>> channel_get_rooms(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_rooms(c, channel_id); });
}

std::set<std::uint64_t> channel_get_room_ids(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_room_ids(c, channel_id); });
}

std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id, std::uint64_t user_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_users(c, channel_id, user_id); });
}

std::vector<std::shared_ptr<user_data>> channel_get_users(std::uint64_t channel_id)
{
    return sql_pooled([&](sql_connection* c) { return channel_get_users(c, channel_id); });
}

namespace {

// Every column of a new channel but `created`.
sql_column_values channel_post(const channel_add_request& add, std::uint64_t owner_id, bool with_image)
{
    // channel_insert and channel_find_by_nonce both use this list, so a column added here is
    // written for new channels and also takes part in recognising a repeated request. The
    // request's timestamp is stored as the nonce. Texts that are empty, a rank of 0 and image
    // fields without with_image are marked as not given through value_if.
    return {{add.color, "color"},
            {add.name, "name"},
            {add.timestamp, "nonce"},
            {owner_id, "owner_id"},
            {add.secret(), "secret"},
            {value_if(!add.category.empty(), add.category), "category"},
            {value_if(!add.description.empty(), add.description), "description"},
            {value_if(!add.glyph.empty(), add.glyph), "glyph"},
            {value_if(with_image, sql_variant(add.image_hash, true)), "image_hash"},
            {value_if(with_image, add.image_height), "image_height"},
            {value_if(with_image, add.image_size), "image_size"},
            {value_if(with_image, add.image_width), "image_width"},
            {value_if(add.rank != 0, add.rank), "rank"}};
}

} // namespace

std::optional<posted_row> channel_find_by_nonce(sql_connection* connection, const channel_add_request& add,
                                                std::uint64_t owner_id, bool with_image)
{
    // Owner and nonce are the key to look for; the full list goes along to be set against the row
    // found. `created` stays out of the list because a repeated request would arrive with another
    // time. with_image has to be the same as for the insert, or the image columns would differ.
    return find_posted_row(connection, "channel", {{owner_id, "owner_id"}, {add.timestamp, "nonce"}},
                           channel_post(add, owner_id, with_image));
}

std::uint64_t channel_insert(sql_connection* connection, const channel_add_request& add, std::uint64_t owner_id,
                             std::uint64_t created, bool with_image)
{
    // written_columns joins the creation time to the shared list, the one column that channel_post
    // leaves out.
    return sql_insert(connection, "channel", written_columns(created, channel_post(add, owner_id, with_image)));
}

// Builds the assignments of an edit: a column is listed only when its edit flag is set, so the
// others keep their values. An edit that sets just the glyph, to an empty text, gives two entries:
// `modified` and glyph as NULL.
sql_column_values channel_edit_assignments(const channel_edit_request& edit, std::uint64_t modified)
{
    auto text_or_null = [](const std::string& text) { return text.empty() ? sql_variant(nullptr) : sql_variant(text); };
    // Whether the edit carries image data decides between setting an image and removing it; the
    // hash and sizes in the request are not looked at for that.
    const bool image = !edit.image.empty();
    auto image_size = [image](std::uint32_t value) { return image ? sql_variant(value) : sql_variant(nullptr); };
    // Put in first and without a condition, so the list is not empty even when no edit flag is
    // set, and each update moves the modification time.
    sql_column_values columns{{modified, "modified"}};
    if (edit.edit_category())
        columns.push_back({text_or_null(edit.category), "category"});
    if (edit.edit_color())
        columns.push_back({edit.color, "color"});
    if (edit.edit_description())
        columns.push_back({text_or_null(edit.description), "description"});
    if (edit.edit_glyph())
        columns.push_back({text_or_null(edit.glyph), "glyph"});
    // The four image columns change together: with data all get the request's values, without data
    // all become NULL, so no size is left behind without its hash.
    if (edit.edit_image()) {
        columns.push_back({image ? sql_variant(edit.image_hash, true) : sql_variant(nullptr), "image_hash"});
        columns.push_back({image_size(edit.image_height), "image_height"});
        columns.push_back({image_size(edit.image_size), "image_size"});
        columns.push_back({image_size(edit.image_width), "image_width"});
    }
    // Unlike the other texts, the name is written as given: an empty one stays an empty text and
    // does not become NULL.
    if (edit.edit_name())
        columns.push_back({edit.name, "name"});
    // Rank 0 is stored as NULL, whereas the color above is written as it is, even when 0.
    if (edit.edit_rank())
        columns.push_back({edit.rank != 0 ? sql_variant(edit.rank) : sql_variant(nullptr), "rank"});
    if (edit.edit_secret())
        columns.push_back({edit.secret(), "secret"});
    return columns;
}

std::uint32_t channel_update(sql_connection* connection, const channel_edit_request& edit, std::uint64_t modified)
{
    // The result is the number of rows changed, 0 when no channel has this id.
    return static_cast<std::uint32_t>(
        sql_update_where(connection, "channel", channel_edit_assignments(edit, modified), {edit.channel_id, "id"}));
}

std::uint32_t channel_touch(sql_connection* connection, std::uint64_t channel_id, std::uint64_t modified)
{
    // Moves the modification time and nothing else, for changes that leave the channel's own
    // columns as they are.
    return static_cast<std::uint32_t>(
        sql_update_column_where(connection, "channel", {modified, "modified"}, {channel_id, "id"}));
}

bool channel_exists(sql_connection* connection, std::uint64_t channel_id)
{
    return sql_exists_where(connection, "channel", {channel_id, "id"});
}

// Three outcomes: no value when the channel does not exist, true for a secret one, false for a
// public one. A caller must test for the value first, or a missing channel may pass for a public
// one.
std::optional<bool> channel_is_secret(sql_connection* connection, std::uint64_t channel_id)
{
    const auto row = sql_select_row_where(connection, "channel", "secret", {channel_id, "id"});
    if (!row)
        return std::nullopt;
    return row->get_bool("secret");
}

std::uint64_t channel_user_count(sql_connection* connection, std::uint64_t channel_id, std::uint64_t except_user_id)
{
    return query_uint64(connection, count_users_sql, channel_id, except_user_id);
}

channel_tree_weight channel_tree_weigh(sql_connection* connection, std::uint64_t channel_id)
{
    // Five texts each; a channel's three lists (its rooms, and its roles and members, which
    // are weighed apart).
    static const std::uint64_t channel_bytes = record_bytes_without_texts(channel_data{}, 5 + 3);
    // Both fixed weights are worked out on the first call and reused, since they depend on empty
    // records and constants and not on the database.
    static const std::uint64_t room_bytes = record_bytes_without_texts(room_data{}, 5);
    const auto statement = sql_prepare_statement(connection, weigh_sql);
    bind_values(statement.get(), channel_id);
    statement->run();
    channel_tree_weight weight;
    // Totals are read as signed numbers and passed through weight_total, with the table's name,
    // before they enter the unsigned sum below.
    const auto total = [&](int column) { return weight_total(statement->get_int64(column), "channel_tree_weight"); };
    while (statement->next()) {
        // Fixed weight times the number of records, plus the bytes stored for them. With 2
        // channels of 300 bytes and 5 rooms of 400 bytes the sum is 2 * channel_bytes + 300 + 5 *
        // room_bytes + 400. Row 0 fills the whole tree's weight and the other row the channel's; a
        // row that is absent leaves its member as constructed, and asking for channel 0 fills the
        // whole alone.
        const std::uint64_t bytes = total(1) * channel_bytes + total(2) + total(3) * room_bytes + total(4);
        (statement->get_uint64(0) == 0 ? weight.whole : weight.channel) = bytes;
    }
    return weight;
}

std::string channel_get_image_hash(sql_connection* connection, std::uint64_t channel_id)
{
    // Selects the one column, so no full channel has to be read for it.
    return select_string_by(connection, "channel", "image_hash", {channel_id, "id"});
}

std::int32_t channel_remove(sql_connection* connection, std::uint64_t channel_id)
{
    // The savepoint ties the two changes below together, so the folder change does not stand
    // without the removal. It also works inside a transaction the caller has already opened, where
    // a second BEGIN would fail.
    sql_savepoint savepoint(connection, "channel_remove");
    // Must run while the channel's row still exists, hence before the removal.
    channel_room_folders_unnest(connection, channel_id);
    const int removed = sql_remove_where(connection, "channel", {channel_id, "id"});
    // Reached only when neither step threw. The count is kept in `removed` so that the savepoint
    // is released before returning; it is 0 when the channel was already gone, and the savepoint
    // is released in that case too.
    savepoint.release();
    return removed;
}

} // namespace tav
