// One mention of a user inside a text a client submits: where it stands in the text and
// whom it names. Requests that add or edit a text carry a list of them.
#pragma once

#include "message/record_codec.h"

#include <cstdint>
#include <iosfwd>

namespace tav {

class mention_data final : public record_codec<mention_data>
{
public:
    // 0 means unset.
    std::uint64_t user_id = 0;
    std::uint32_t position = 0;

    // On the wire: [[], position, user_id]. Never reorder.
    static constexpr auto wire()
    {
        return fields<mention_data, data_object>(&mention_data::position, non_zero(&mention_data::user_id));
    }

    mention_data() = default;
    mention_data(std::uint32_t position, std::uint64_t user_id) : user_id(user_id), position(position) {}

};

std::ostream& operator<<(std::ostream& out, const mention_data& mention);

} // namespace tav
