// A page of the direct conversation around an anchor text (type 4019): `direction` 1 the older
// texts, 2 the newer, 3 both with the anchor; the command answers any other value with an empty page.
#pragma once

#include "message/user/user_request.h"

#include <cstdint>

namespace tav {

class user_get_texts_request final : public message_codec<user_get_texts_request, user_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_texts;

    std::uint8_t direction = 0;
    // The anchor text.
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<user_get_texts_request, user_request>(&user_get_texts_request::direction,
                                                            &user_get_texts_request::text_id);
    }

    user_get_texts_request();
};

} // namespace tav
