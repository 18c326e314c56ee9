// Every text of a quantum conversation was removed (type 3006), told to its members.
#pragma once

#include "message/quantum/quantum_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_request;

class quantum_remove_texts_notify final : public message_codec<quantum_remove_texts_notify, quantum_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::remove_texts;

    static constexpr auto wire() { return fields<quantum_remove_texts_notify, quantum_notify>(); }

    quantum_remove_texts_notify();
    explicit quantum_remove_texts_notify(const std::shared_ptr<quantum_request>& request);
};

} // namespace tav
