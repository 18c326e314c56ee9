// Describes a file the client wants to store in the room's file tree (type 1004); the bytes follow
// on the connection when the response asks for them. `file_id` stays 0. Declared in another order
// than it travels: the wire list is the order on the wire. Flags bit 1 marks an animation.
#pragma once

#include "message/room/room_file_request.h"

#include <cstdint>
#include <string>

namespace tav {

class room_add_file_request final : public message_codec<room_add_file_request, room_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_file;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_animation = 0x2;

    // SHA-512 digest (64 raw bytes) of the bytes uploaded; names the stored file.
    std::string hash;
    // A preview image; empty when the file has none.
    std::string image;
    std::string image_hash;
    // Text, or ciphered bytes when `social_id` is not 0.
    std::string name;
    // The folder that receives the file; 0 is the top level.
    std::uint64_t folder_id = 0;
    std::uint64_t size = 0;
    std::uint64_t social_id = 0;
    // Bytes transferred (the stored form); never below `size` in a valid request.
    std::uint64_t upload_size = 0;
    std::uint32_t height = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t width = 0;

    static constexpr auto wire()
    {
        return fields<room_add_file_request, room_file_request>(not_empty(&room_add_file_request::hash),
                                                                &room_add_file_request::height,
                                                                &room_add_file_request::image,
                                                                &room_add_file_request::image_hash,
                                                                &room_add_file_request::image_height,
                                                                &room_add_file_request::image_size,
                                                                &room_add_file_request::image_width,
                                                                not_empty(&room_add_file_request::name),
                                                                &room_add_file_request::folder_id,
                                                                non_zero(&room_add_file_request::size),
                                                                &room_add_file_request::social_id,
                                                                &room_add_file_request::width,
                                                                &room_add_file_request::upload_size);
    }

    room_add_file_request();

    void validate() override;
    bool valid() const override;

    bool no_social_id() const { return social_id == 0; }
    bool has_social_id() const { return social_id != 0; }

    bool animation() const { return has_flag(flag_animation); }
};

} // namespace tav
