// A note's image (type 4011): the stored file's bytes, empty when there is none.
#pragma once

#include "message/note/note_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class note_request;

class note_get_image_response final : public message_codec<note_get_image_response, note_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_image;

    std::string image;

    static constexpr auto wire()
    {
        return fields<note_get_image_response, note_response>(&note_get_image_response::image);
    }

    note_get_image_response();
    explicit note_get_image_response(const std::shared_ptr<note_request>& request);
};

} // namespace tav
