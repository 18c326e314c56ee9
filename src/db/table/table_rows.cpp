/*
 * Builds one fresh record from the row a query stands on; the caller has already stepped to that
 * row, and nothing here steps further. Most fields are plain copies by position, so the numbers
 * are a contract with each SELECT list that feeds them: a column inserted in the middle shifts
 * every field after it without an error. The owner and built-in flags have no column and are
 * worked out from the ids just read, which is why those lines come after the id reads.
 */
#include "db/table/table_rows.h"

#include "db/sql_query.h"
#include "db/table/role_table.h"
#include "message/atomic_bits.h"
#include "message/channel_data.h"
#include "message/role_data.h"
#include "message/user/user_data.h"

namespace tav {

// Columns from 14 on are left alone, so a caller can append its own to the statement and read them
// from the same row.
std::shared_ptr<user_data> user_from_row(sql_query* query, std::uint64_t viewer_id)
{
    auto user = std::make_shared<user_data>();
    user->id = query->get_uint64(0);
    set_bits(user->bits, user_data::bit_active, query->get_bool(1));
    user->avatar = query->get_uint8(2);
    user->created = query->get_uint64(3);
    user->set_dilithium_public_key(query->get_string_view(4));
    user->set_ed25519_public_key(query->get_string_view(5));
    user->set_hash(query->get_string_view(6));
    user->set_image_hash(query->get_string_view(7));
    user->image_height = query->get_uint32(8);
    user->image_size = query->get_uint32(9);
    user->image_width = query->get_uint32(10);
    user->set_kyber_public_key(query->get_string_view(11));
    user->modified = query->get_uint64(12);
    user->set_name(query->get_string_view(13));
    // Id 0 is no user (a list entry without a user row, or no viewer), so it owns nothing.
    set_bits(user->bits, user_data::bit_owner, user->id != 0 && user->id == viewer_id);
    return user;
}

// Without `limits`, columns 9 to 14 are not touched: a statement may then end at column 8, and the
// six limit fields keep the values a new record starts with.
std::shared_ptr<role_data> role_from_row(sql_query* query, std::uint64_t user_id, bool limits)
{
    auto role = std::make_shared<role_data>();
    role->id = query->get_uint64(0);
    role->owner_id = query->get_uint64(1);
    role->color = query->get_uint32(2);
    role->created = query->get_uint64(3);
    // Compares with the fixed id of the default role, so the flag needs no column and a renamed
    // role keeps it.
    set_bits(role->bits, role_data::bit_builtin, role->id == default_role_id);
    role->modified = query->get_uint64(4);
    role->set_name(query->get_string_view(5));
    // A role without owner (NULL) belongs to nobody, also when no user is asking (0).
    set_bits(role->bits, role_data::bit_owner, role->owner_id != 0 && role->owner_id == user_id);
    role->permissions = query->get_uint64(6);
    role->rank = query->get_uint32(7);
    set_bits(role->bits, role_data::bit_visible, query->get_bool(8));
    if (limits) {
        role->attachment_size = query->get_uint64(9);
        role->private_attachment_size = query->get_uint64(10);
        role->public_attachment_size = query->get_uint64(11);
        role->attachments = query->get_uint32(12);
        role->file_size = query->get_uint64(13);
        role->message_size = query->get_uint32(14);
    }
    return role;
}

// Takes no viewer id and so sets no owner flag; `owner_id` is left for the caller to compare. All
// fifteen columns must be selected, `muted` included.
std::shared_ptr<channel_data> channel_from_row(sql_query* query)
{
    auto channel = std::make_shared<channel_data>();
    channel->id = query->get_uint64(0);
    channel->owner_id = query->get_uint64(1);
    channel->set_category(query->get_string_view(2));
    channel->created = query->get_uint64(3);
    channel->set_description(query->get_string_view(4));
    channel->set_glyph(query->get_string_view(5));
    channel->set_image_hash(query->get_string_view(6));
    channel->image_height = query->get_uint32(7);
    channel->image_size = query->get_uint32(8);
    channel->image_width = query->get_uint32(9);
    channel->modified = query->get_uint64(10);
    channel->set_name(query->get_string_view(11));
    channel->rank = query->get_uint32(12);
    set_bits(channel->bits, channel_data::bit_secret, query->get_bool(13));
    set_bits(channel->bits, channel_data::bit_muted, query->get_bool(14));
    return channel;
}

} // namespace tav
