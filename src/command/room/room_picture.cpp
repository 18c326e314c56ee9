/*
 * Checks a picture's bytes against the digest sent with them before handing them to the store.
 */
#include "command/room/room_picture.h"

#include "command/room/room_command.h"
#include "server/content_store.h"

namespace tav {

verdict store_room_picture(command_call& call, const std::string& image, const std::string& digest,
                           room_picture& picture)
{
    if (!content_store::matches(image, digest))
        return verdict::refuse(data_status::invalid_hash);
    // A failed store does not refuse the command: it proceeds with stored left false.
    picture.stored = call.store_whole(image, digest, picture.claim) == data_status::none;
    return verdict::proceed();
}

} // namespace tav
