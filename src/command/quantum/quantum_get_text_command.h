// One text of a quantum with its quoted text, attachments and mentions; none (nil) when the
// quantum holds no such text.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_get_text_request;
class quantum_get_text_response;

class quantum_get_text_command final
    : public command_frame<quantum_get_text_command, quantum_get_text_request, quantum_get_text_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::quantum};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
