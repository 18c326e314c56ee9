// One push for the gateway to deliver (type 1000): a payload sealed to one recipient, for one
// device token. The push builders fill one per token and hand it to the gateway component;
// filled by one thread before it is shared. Not valid without payload, user hash, token,
// platform and payload type.
#pragma once

#include "message/fcm/fcm_request.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tav {

class fcm_add_request final : public message_codec<fcm_add_request, fcm_request>
{
public:
    static constexpr data_type message_type = data_type::add;

    // What the sealed payload holds; on the wire, never renumber.
    static constexpr std::uint8_t room_payload = 1;
    static constexpr std::uint8_t user_payload = 2;

    // The record sealed to the recipient (bytes, not text).
    std::string payload;
    // The recipient user's hash.
    std::string user_hash;
    // The visible alert; only for platforms that show one.
    std::string text;
    std::string title;
    // The device's push token.
    std::string token;
    std::uint8_t platform = 0;
    std::uint8_t payload_type = 0;

    // On the wire (never reorder): the order differs from the declaration.
    static constexpr auto wire()
    {
        return fields<fcm_add_request, fcm_request>(
            not_empty(&fcm_add_request::payload), not_empty(&fcm_add_request::user_hash),
            non_zero(&fcm_add_request::platform), &fcm_add_request::text, &fcm_add_request::title,
            not_empty(&fcm_add_request::token), non_zero(&fcm_add_request::payload_type));
    }

    fcm_add_request();

    void set_user_hash(std::string_view bytes) { user_hash.assign(bytes); }
    void set_token(std::string_view bytes) { token.assign(bytes); }
};

} // namespace tav
