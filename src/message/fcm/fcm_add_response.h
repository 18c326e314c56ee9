// The gateway's answer to one push (type 1000): the tokens it found dead, which the server
// then deletes. Read by the gateway component from the reply frame.
#pragma once

#include "message/fcm/fcm_response.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace tav {

class fcm_add_response final : public message_codec<fcm_add_response, fcm_response>
{
public:
    static constexpr data_type message_type = data_type::add;

    // Reading builds a new set, so a token named twice is one entry.
    std::set<std::string> tokens;

    static constexpr auto wire() { return fields<fcm_add_response, fcm_response>(&fcm_add_response::tokens); }

    fcm_add_response();
    explicit fcm_add_response(const std::shared_ptr<data_request>& request);

    bool empty() const override { return tokens.empty(); }
};

// The reply frame as a response; null for no bytes or a frame of another type (its body is
// then not read). Throws msgpack's errors for a malformed frame.
std::shared_ptr<fcm_add_response> make_fcm_add_response(std::string_view frame);

} // namespace tav
