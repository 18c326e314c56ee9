// A page of a direct conversation. A null entry is read from nil but never stored by the command.
#pragma once

#include "message/user/user_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class text_data;
class user_get_texts_request;

class user_get_texts_response final : public message_codec<user_get_texts_response, user_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_texts;

    std::vector<std::shared_ptr<text_data>> texts;

    static constexpr auto wire()
    {
        return fields<user_get_texts_response, user_response>(&user_get_texts_response::texts);
    }

    user_get_texts_response();
    explicit user_get_texts_response(const std::shared_ptr<user_get_texts_request>& request);

    bool empty() const override { return texts.empty(); }
};

} // namespace tav
