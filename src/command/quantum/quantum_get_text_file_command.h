// The record of one attachment of a quantum text, named by all three ids; nil when there is none.
#pragma once

#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_get_text_file_request;
class quantum_get_text_file_response;

class quantum_get_text_file_command final
    : public command_frame<quantum_get_text_file_command, quantum_get_text_file_request, quantum_get_text_file_response>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::quantum};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
