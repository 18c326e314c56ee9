// One attachment of a direct text being posted (type 1009), read by the add text command after
// the text. `text_id` and `file_id` are not used. Flags bit 1 marks an animation. Unless both
// copies are ciphered the name is plain and `validate()` trims it.
#pragma once

#include "message/user/user_text_file_request.h"

#include <cstdint>
#include <string>

namespace tav {

class user_add_text_file_request final : public message_codec<user_add_text_file_request, user_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    // Bits of the flag word: on the wire, never renumber.
    static constexpr std::uint32_t flag_animation = 0x2;

    // SHA-512 digest (64 raw bytes) of the bytes uploaded; names the stored file.
    std::string hash;
    // Key material of the sender's copy; empty when it is plain.
    std::string cipher_key;
    std::uint32_t height = 0;
    // A preview image; may be empty.
    std::string image;
    // SHA-512 digest of `image`, raw bytes.
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;
    std::uint64_t size = 0;
    // Key material of the addressed user's copy; empty when it is plain.
    std::string user_cipher_key;
    std::uint32_t width = 0;
    // Bytes transferred (the stored form); never below `size` in a valid request.
    std::uint64_t upload_size = 0;

    static constexpr auto wire()
    {
        return fields<user_add_text_file_request, user_text_file_request>(not_empty(&user_add_text_file_request::hash),
                                                                          &user_add_text_file_request::cipher_key,
                                                                          &user_add_text_file_request::height,
                                                                          &user_add_text_file_request::image,
                                                                          &user_add_text_file_request::image_hash,
                                                                          &user_add_text_file_request::image_height,
                                                                          &user_add_text_file_request::image_size,
                                                                          &user_add_text_file_request::image_width,
                                                                          not_empty(&user_add_text_file_request::name),
                                                                          non_zero(&user_add_text_file_request::size),
                                                                          &user_add_text_file_request::user_cipher_key,
                                                                          &user_add_text_file_request::width,
                                                                          &user_add_text_file_request::upload_size);
    }

    user_add_text_file_request();

    void validate() override;
    bool valid() const override;

    bool animation() const { return has_flag(flag_animation); }
};

} // namespace tav
