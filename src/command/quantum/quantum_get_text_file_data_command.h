// Streams one attachment of a quantum text from an offset: the answer says how many bytes
// follow, then the stored file comes in pieces of the asked size. No attachment: 8; a
// missing stored file or an offset at or past its end: 13.
#pragma once

#include "command/download_stream.h"
#include "command/quantum/quantum_command.h"
#include "core/permissions.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class quantum_get_text_file_data_request;
class quantum_get_text_file_data_response;

struct quantum_download_state
{
    download_plan plan;
};

class quantum_get_text_file_data_command final
    : public command_frame<quantum_get_text_file_data_command, quantum_get_text_file_data_request,
                           quantum_get_text_file_data_response, quantum_download_state>
{
public:
    static constexpr command_settings settings{.required_permission = permissions::quantum};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
