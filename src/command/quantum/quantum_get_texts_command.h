// A page of a quantum's texts beside a text: up to 16 older (newest first), up to 16 newer
// (oldest first), or both sides with the text itself in ascending order.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_get_texts_request;
class quantum_get_texts_response;

class quantum_get_texts_command final
    : public command_frame<quantum_get_texts_command, quantum_get_texts_request, quantum_get_texts_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::quantum};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
