// One attachment of a text being posted (type 1009), read by the add text command itself, not
// through the factory: `read_attachment` reads its frame. `text_id` and `file_id` are not used.
// Flags bit 1 marks an animation.
#pragma once

#include "message/room/room_text_file_request.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class room_add_text_file_request final : public message_codec<room_add_text_file_request, room_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_animation = 0x2;

    // SHA-512 digest (64 raw bytes) of the bytes uploaded; names the stored file.
    std::string hash;
    std::uint32_t height = 0;
    std::string image;
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // Ciphered bytes when `social_id` is not 0.
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::uint64_t social_id = 0;
    // Bytes transferred (the stored form); never below `size` in a valid request.
    std::uint64_t upload_size = 0;

    static constexpr auto wire()
    {
        return fields<room_add_text_file_request, room_text_file_request>(not_empty(&room_add_text_file_request::hash),
                                                                          &room_add_text_file_request::height,
                                                                          &room_add_text_file_request::image,
                                                                          &room_add_text_file_request::image_hash,
                                                                          &room_add_text_file_request::image_height,
                                                                          &room_add_text_file_request::image_size,
                                                                          &room_add_text_file_request::image_width,
                                                                          not_empty(&room_add_text_file_request::name),
                                                                          non_zero(&room_add_text_file_request::size),
                                                                          &room_add_text_file_request::width,
                                                                          &room_add_text_file_request::social_id,
                                                                          &room_add_text_file_request::upload_size);
    }

    room_add_text_file_request();

    void validate() override;
    bool valid() const override;

    bool no_social_id() const { return social_id == 0; }
    bool has_social_id() const { return social_id != 0; }

    // The attachment in one frame: a default request whose body is read only when the header
    // names type 1009, so another frame yields a request that fails `valid()`. Null for an
    // empty frame. Throws what the factory throws for malformed bytes.
    static std::shared_ptr<room_add_text_file_request> read_attachment(std::string_view frame);

    bool animation() const { return has_flag(flag_animation); }
};

} // namespace tav
