// The record of one attachment of a quantum text, named by all three ids; nil when there is none.
#pragma once

#include "command/quantum/quantum_command.h"

#include <cstdint>
#include <memory>

namespace tav {

class quantum_get_text_file_request;
class quantum_get_text_file_response;

class quantum_get_text_file_command final
    : public command_frame<quantum_get_text_file_command, quantum_get_text_file_request, quantum_get_text_file_response>
{
public:
    static constexpr const char* name = "quantum_get_text_file_command";
    static constexpr std::uint64_t required_permission = quantum_permission;

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
