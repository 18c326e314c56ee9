// A room's picture on its way to the row: verified and stored in the content store before
// anything is written, and held by a claim until the row naming it is committed.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <string>

namespace tav {

struct room_picture
{
    file_write_claim claim;
    // The picture is in the store; one that could not be stored leaves the row's picture
    // as it was (none for a new room).
    bool stored = false;
    // The picture the row named before, when an edit replaced or cleared it.
    std::string replaced;
};

// Refuses with 4 a picture whose digest is not the one sent; else stores it.
verdict store_room_picture(command_call& call, const std::string& image, const std::string& digest,
                           room_picture& picture);

} // namespace tav
