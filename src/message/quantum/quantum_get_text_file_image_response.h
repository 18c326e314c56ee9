// An attachment's preview image (type 4018): the stored bytes, empty when there is none.
#pragma once

#include "message/quantum/quantum_text_file_response.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class quantum_text_file_request;

class quantum_get_text_file_image_response final
    : public message_codec<quantum_get_text_file_image_response, quantum_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file_image;

    std::string image;

    static constexpr auto wire()
    {
        return fields<quantum_get_text_file_image_response, quantum_text_file_response>(
            &quantum_get_text_file_image_response::image);
    }

    quantum_get_text_file_image_response();
    explicit quantum_get_text_file_image_response(const std::shared_ptr<quantum_text_file_request>& request);
};

} // namespace tav
