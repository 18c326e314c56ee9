// A quantum notification about one text: the conversation plus the text, copied from the
// request (the new text's id once an add wrote its row). Not valid without both.
#pragma once

#include "message/quantum/quantum_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_text_request;

class quantum_text_notify : public message_codec<quantum_text_notify, quantum_notify>
{
public:
    std::uint64_t text_id = 0;

    static constexpr auto wire()
    {
        return fields<quantum_text_notify, quantum_notify>(
            non_zero(&quantum_text_notify::text_id));
    }

    explicit quantum_text_notify(data_type type);
    explicit quantum_text_notify(const std::shared_ptr<quantum_text_request>& request);
};

} // namespace tav
