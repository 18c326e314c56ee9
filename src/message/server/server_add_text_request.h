// Adds a server text (type 1008); `text_id` is 0 in a new text, and the request's timestamp
// is its nonce. Valid with a text or announced attachments; the text id is not required.
#pragma once

#include "message/server/server_text_request.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class mention_data;

class server_add_text_request final : public message_codec<server_add_text_request, server_text_request>
{
public:
    static constexpr data_type message_type = data_type::add_text;

    // Attachments that follow the first response, one header each.
    std::uint32_t files = 0;
    // Opaque key of an encrypted text; non-empty marks the text encrypted.
    std::string cipher_key;
    // Opaque, stored as received.
    std::string cipher_text;
    // At most 32, refused by the reader before it allocates; may hold null entries (nil),
    // which the command refuses.
    std::vector<std::shared_ptr<mention_data>> mentions;
    // Over `text`: empty, 64 bytes (Ed25519) or 4,595 bytes (Dilithium5).
    std::string signature;
    std::string text;
    // Kept with the text and each attachment; 0 for none.
    std::uint64_t user_id = 0;

    static constexpr auto wire()
    {
        return fields<server_add_text_request, server_text_request>(
            &server_add_text_request::files, &server_add_text_request::cipher_key,
            &server_add_text_request::cipher_text, count_at_most(&server_add_text_request::mentions, 32),
            &server_add_text_request::signature, &server_add_text_request::text, &server_add_text_request::user_id);
    }

    server_add_text_request();

    bool valid() const override;
    bool encrypted() const { return !cipher_key.empty(); }
    bool plain() const { return !encrypted(); }
};

} // namespace tav
