#include "server/room_component.h"

#include "db/sql_row.h"

namespace tav {
namespace {

std::string text_of(const sql_row& row, std::string_view column)
{
    return row.get_bool(column) ? std::string(row.get_string_view(column)) : std::string();
}

} // namespace

void room_component::load(const sql_row& row)
{
    id = row.get_uint64("id");
    channel_id = row.get_uint64("channel_id");
    created = row.get_uint64("created");
    description = text_of(row, "description");
    image_hash = text_of(row, "image_hash");
    image_height = row.get_uint32("image_height");
    image_size = row.get_uint32("image_size");
    image_width = row.get_uint32("image_width");
    modified = row.get_uint64("modified");
    name = text_of(row, "name");
    owner_id = row.get_uint64("owner_id");
    social_id = row.get_uint64("social_id");
    status = row.get_uint8("status");
    type = row.get_uint8("type");
}

void room_component::load(sql_row&& row)
{
    load(static_cast<const sql_row&>(row));
}

void room_component::clear()
{
    description.clear();
    image_hash.clear();
    name.clear();
    id = 0;
    channel_id = 0;
    created = 0;
    modified = 0;
    owner_id = 0;
    social_id = 0;
    image_height = 0;
    image_size = 0;
    image_width = 0;
    status = 0;
    type = 0;
}

} // namespace tav
