// The answer to the removal of every text of a quantum (type 3006). There is no request class
// of that type: it is made from a plain quantum request, and the factory never builds it.
#pragma once

#include "message/quantum/quantum_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_remove_texts_response final : public message_codec<quantum_remove_texts_response, quantum_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<quantum_remove_texts_response, quantum_response>(); }

    quantum_remove_texts_response();
    explicit quantum_remove_texts_response(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
