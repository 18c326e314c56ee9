// A page of a quantum's texts in ascending id order. An entry may be null.
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class quantum_request;
class text_data;

class quantum_get_texts_response final : public message_codec<quantum_get_texts_response, quantum_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_texts;

    std::vector<std::shared_ptr<text_data>> texts;

    static constexpr auto wire()
    {
        return fields<quantum_get_texts_response, quantum_response>(
            &quantum_get_texts_response::texts);
    }

    quantum_get_texts_response();
    explicit quantum_get_texts_response(const std::shared_ptr<quantum_request>& request);

    bool empty() const override { return texts.empty(); }
};

} // namespace tav
