// One attachment header of a text being added (type 1009), read by the exchange from the
// connection; the ids are 0 on the wire. Flags bit 1 marks an animation. Valid with a hash,
// a name, a size and an upload size of at least the size; the text ids are not required.
#pragma once

#include "message/server/server_text_file_request.h"

#include <cstdint>
#include <string>

namespace tav {

class server_add_text_file_request final : public message_codec<server_add_text_file_request, server_text_file_request>
{
public:
    static constexpr data_type message_type = data_type::add_text_file;

    // SHA-512 of the stored bytes (64 bytes); names the stored file.
    std::string hash;
    // Opaque; non-empty marks `name` encrypted.
    std::string cipher_key;
    std::uint32_t height = 0;
    // A whole preview image, or empty.
    std::string image;
    // SHA-512 of `image`; names the stored preview.
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    // Bytes of the stored file when complete; at least `size`.
    std::uint64_t upload_size = 0;

    static constexpr auto wire()
    {
        return fields<server_add_text_file_request, server_text_file_request>(
            not_empty(&server_add_text_file_request::hash), &server_add_text_file_request::cipher_key,
            &server_add_text_file_request::height, &server_add_text_file_request::image,
            &server_add_text_file_request::image_hash, &server_add_text_file_request::image_height,
            &server_add_text_file_request::image_size, &server_add_text_file_request::image_width,
            not_empty(&server_add_text_file_request::name), non_zero(&server_add_text_file_request::size),
            &server_add_text_file_request::width, &server_add_text_file_request::upload_size);
    }

    server_add_text_file_request();

    static constexpr std::uint32_t flag_animation = 0x2;

    bool valid() const override;
    // Trims white space from both ends of a plain name; an encrypted name is never changed.
    void validate() override;
    bool animation() const { return has_flag(flag_animation); }
    bool encrypted() const { return !cipher_key.empty(); }
    bool plain() const { return !encrypted(); }
};

} // namespace tav
