// Asks to create a folder in a room (type 1006), under `parent_id` (0: the top level). The level's
// `folder_id` is not used. The name has no upper bound here.
#pragma once

#include "message/room/room_folder_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_add_folder_request final : public message_codec<room_add_folder_request, room_folder_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_folder;

    std::string image;
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // Plain text, or ciphered bytes when `social_id` is not 0.
    std::string name;
    // The folder above; 0 is the top level of the room.
    std::uint64_t parent_id = 0;
    std::uint64_t social_id = 0;

    static constexpr auto wire()
    {
        return fields<room_add_folder_request, room_folder_request>(&room_add_folder_request::image,
                                                                    &room_add_folder_request::image_hash,
                                                                    &room_add_folder_request::image_height,
                                                                    &room_add_folder_request::image_size,
                                                                    &room_add_folder_request::image_width,
                                                                    not_empty(&room_add_folder_request::name),
                                                                    &room_add_folder_request::parent_id,
                                                                    &room_add_folder_request::social_id);
    }

    room_add_folder_request();

    void validate() override;
    bool valid() const override;

    bool no_social_id() const { return social_id == 0; }
    bool has_social_id() const { return social_id != 0; }
};

} // namespace tav
