// Changes a user's profile (type 2000): each set bit of `mask` names a field after it that carries a
// new value. With no user named the caller edits itself, so the request does not need one.
#pragma once

#include "message/user/user_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class user_edit_request final : public message_codec<user_edit_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    // Bit n: the n-th field below carries a new value.
    std::atomic<std::uint32_t> mask{0};
    std::uint8_t avatar = 0;
    // Carried and stored, never read.
    std::string extra;
    // The whole image; empty clears it.
    std::string image;
    // SHA-512 digest of `image`, raw bytes.
    std::string image_hash;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::string name;

    static constexpr auto wire()
    {
        return fields<user_edit_request, user_request>(non_zero(&user_edit_request::mask),
                                                       &user_edit_request::avatar,
                                                       &user_edit_request::extra,
                                                       &user_edit_request::image,
                                                       &user_edit_request::image_hash,
                                                       &user_edit_request::image_height,
                                                       &user_edit_request::image_size,
                                                       &user_edit_request::image_width,
                                                       &user_edit_request::name);
    }

    user_edit_request();

    bool valid() const override;

    bool has_avatar() const { return bit(0); }
    bool has_extra() const { return bit(1); }
    bool has_image() const { return bit(2); }
    bool has_image_hash() const { return bit(3); }
    bool has_image_height() const { return bit(4); }
    bool has_image_size() const { return bit(5); }
    bool has_image_width() const { return bit(6); }
    bool has_name() const { return bit(7); }

private:
    bool bit(unsigned n) const { return (mask.load() & (1u << n)) != 0; }
};

} // namespace tav
