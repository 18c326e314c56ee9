// Announces one attachment of a new quantum text (type 1009): the file's hash, sizes, name and
// optional preview image; flags bit 1 marks an animation. The text and file ids are not
// required. The name is kept as sent; the bytes follow the response on the connection.
#pragma once

#include "message/quantum/quantum_text_file_request.h"

#include <cstdint>
#include <string>

namespace tav {

class quantum_add_text_file_request final
    : public message_codec<quantum_add_text_file_request, quantum_text_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_text_file;

    // Bit 1 of the flag word: the file is an animation.
    static constexpr std::uint32_t flag_animation = 0x2;

    // The hash of the file's bytes, which names the stored file; required.
    std::string hash;
    std::uint32_t height = 0;
    // The preview image's bytes, stored under `image_hash`; empty for none.
    std::string image;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // Required; the client's bytes, stored as sent.
    std::string name;
    // The file's size in bytes; not 0.
    std::uint64_t size = 0;
    std::uint32_t width = 0;
    std::string image_hash;
    // The number of bytes the client sends for the file; at least `size`.
    std::uint64_t upload_size = 0;

    // The wire puts `image_hash` tenth, after `width`.
    static constexpr auto wire()
    {
        return fields<quantum_add_text_file_request, quantum_text_file_request>(
            not_empty(&quantum_add_text_file_request::hash), &quantum_add_text_file_request::height,
            &quantum_add_text_file_request::image, &quantum_add_text_file_request::image_height,
            &quantum_add_text_file_request::image_size, &quantum_add_text_file_request::image_width,
            not_empty(&quantum_add_text_file_request::name), non_zero(&quantum_add_text_file_request::size),
            &quantum_add_text_file_request::width, &quantum_add_text_file_request::image_hash,
            &quantum_add_text_file_request::upload_size);
    }

    quantum_add_text_file_request();

    bool valid() const override;

    bool animation() const { return has_flag(flag_animation); }
};

} // namespace tav
