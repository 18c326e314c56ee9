// Changes a room folder (type 2002): mask bit 0 its image group, bit 5 its name, bit 6 its parent.
// Flags bit 1 marks the name as ciphered.
#pragma once

#include "message/room/room_folder_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class room_edit_folder_request final : public message_codec<room_edit_folder_request, room_folder_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_folder;

    std::atomic<std::uint32_t> mask{0};
    std::string image;
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;
    // 0 moves the folder to the top level.
    std::uint64_t parent_id = 0;

    static constexpr auto wire()
    {
        return fields<room_edit_folder_request, room_folder_request>(non_zero(&room_edit_folder_request::mask),
                                                                     &room_edit_folder_request::image,
                                                                     &room_edit_folder_request::image_hash,
                                                                     &room_edit_folder_request::image_height,
                                                                     &room_edit_folder_request::image_size,
                                                                     &room_edit_folder_request::image_width,
                                                                     &room_edit_folder_request::name,
                                                                     &room_edit_folder_request::parent_id);
    }

    room_edit_folder_request();

    void validate() override;

    bool has_image() const { return (mask.load() & (1u << 0)) != 0; }
    bool has_image_hash() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_image_height() const { return (mask.load() & (1u << 2)) != 0; }
    bool has_image_size() const { return (mask.load() & (1u << 3)) != 0; }
    bool has_image_width() const { return (mask.load() & (1u << 4)) != 0; }
    bool has_name() const { return (mask.load() & (1u << 5)) != 0; }
    bool has_parent_id() const { return (mask.load() & (1u << 6)) != 0; }
    bool has_changes() const { return mask.load() != 0; }
    // Bit 1 of the flags marks the name as ciphered bytes, which are never trimmed.
    static constexpr std::uint32_t flag_ciphered = 0x2;
    bool plain_name() const { return !has_flag(flag_ciphered); }
};

} // namespace tav
