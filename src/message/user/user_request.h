// Base of every request of the user area (kind 1, area 8): the user it concerns, by id or by hash,
// either one sufficing; a command resolves the other. Filled by one thread (the factory or a
// client) before it is shared.
#pragma once

#include "message/data_request.h"
#include "message/message_codec.h"

#include <cstdint>
#include <string>

namespace tav {

class user_request : public message_codec<user_request, data_request>
{
public:
    static constexpr data_area message_area = data_area::user;

    // Flag bit 1 of the two removals (`user_remove_text_request`, `user_remove_texts_request`),
    // which carry no field of their own: the other party's copy goes too. On the wire, never
    // renumber.
    static constexpr std::uint32_t flag_both_sides = 0x2;

    // 0 when the request names the user by hash.
    std::uint64_t user_id = 0;
    // The user's hash, raw bytes; empty when the request names the user by id.
    std::string user_hash;

    static constexpr auto wire() { return fields<user_request, data_request>(&user_request::user_id, &user_request::user_hash); }

    explicit user_request(data_type type);

    bool valid() const override;
};

} // namespace tav
