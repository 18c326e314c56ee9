// One attachment of a quantum text (type 4025): its record, null until the command sets it
// (packed as nil).
#pragma once

#include "message/quantum/quantum_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class file_data;
class quantum_text_file_request;

class quantum_get_text_file_response final
    : public message_codec<quantum_get_text_file_response, quantum_text_file_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_text_file;

    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        return fields<quantum_get_text_file_response, quantum_text_file_response>(
            &quantum_get_text_file_response::file);
    }

    quantum_get_text_file_response();
    explicit quantum_get_text_file_response(const std::shared_ptr<quantum_text_file_request>& request);
};

} // namespace tav
