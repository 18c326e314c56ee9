/*
 * Copies a room's data into the component, and resets those same fields to empty or zero.
 */
#include "server/room_component.h"

#include "message/room_data.h"

namespace tav {

// Overwrites every field that clear resets, so loading over an earlier room needs no clear first.
void room_component::load(const room_data& room)
{
    id = room.id;
    channel_id = room.channel_id;
    created = room.created;
    description = room.description;
    image_hash = room.image_hash;
    image_height = room.image_height;
    image_size = room.image_size;
    image_width = room.image_width;
    modified = room.modified;
    name = room.name;
    owner_id = room.owner_id;
    social_id = room.social_id;
    status = room.status;
    type = room.type;
}

// A field added to load needs its reset here too, or the last room's value stays behind.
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
