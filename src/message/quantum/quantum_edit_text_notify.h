// A text of a quantum conversation changed (type 2006), told to its members.
#pragma once

#include "message/quantum/quantum_text_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_request;

class quantum_edit_text_notify final : public message_codec<quantum_edit_text_notify, quantum_text_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_text;

    static constexpr auto wire() { return fields<quantum_edit_text_notify, quantum_text_notify>(); }

    quantum_edit_text_notify();
    explicit quantum_edit_text_notify(const std::shared_ptr<quantum_text_request>& request);
};

} // namespace tav
