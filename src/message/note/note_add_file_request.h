// Uploads a file and attaches it to a note (type 1004): the file's hash, sizes, name and
// optional preview image; flag bit 1 marks an animation. The note and file ids are not
// required. `validate()` trims a plain name; the bytes follow the response on the connection.
#pragma once

#include "message/note/note_file_request.h"

#include <cstdint>
#include <string>

namespace tav {

class note_add_file_request final : public message_codec<note_add_file_request, note_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_file;

    // Bit 1 of the flag word: the file is an animation.
    static constexpr std::uint32_t flag_animation = 0x2;

    // The hash of the file's bytes, which names the stored file; required.
    std::string hash;
    // Non-empty marks the request as encrypted.
    std::string cipher_text;
    // The preview image's bytes, stored under `image_hash`.
    std::string image;
    std::string image_hash;
    // Required: bytes when the request is encrypted, else text that `validate()` trims.
    std::string name;
    // Carried for the client; the server neither checks, stores nor reads it.
    std::string extra;
    // The file's size in bytes; not 0.
    std::uint64_t size = 0;
    // 0 for none; non-zero marks the request as encrypted.
    std::uint64_t social_id = 0;
    // The number of bytes the client sends for the file; at least `size`.
    std::uint64_t upload_size = 0;
    std::uint32_t height = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t width = 0;

    static constexpr auto wire()
    {
        return fields<note_add_file_request, note_file_request>(not_empty(&note_add_file_request::hash),
            &note_add_file_request::cipher_text, &note_add_file_request::height, &note_add_file_request::image,
            &note_add_file_request::image_hash, &note_add_file_request::image_height,
            &note_add_file_request::image_size, &note_add_file_request::image_width,
            not_empty(&note_add_file_request::name), &note_add_file_request::extra,
            non_zero(&note_add_file_request::size), &note_add_file_request::social_id, &note_add_file_request::width,
            &note_add_file_request::upload_size);
    }

    note_add_file_request();

    bool valid() const override;
    // Trims white space off both ends of a plain name; an encrypted name is bytes and stays.
    void validate() override;

    bool animation() const { return has_flag(flag_animation); }
    // True when the name travels as ciphered bytes.
    bool encrypted() const { return !cipher_text.empty() || social_id != 0; }
};

} // namespace tav
