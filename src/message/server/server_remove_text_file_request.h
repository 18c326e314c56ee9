// Removing one attachment (type 3010): built by the factory, answered by no command.
#pragma once

#include "message/server/server_text_file_request.h"

#include <cstdint>

namespace tav {

// Removing one attachment has no type name: it prints as nothing. On the wire; never
// renumber.
inline constexpr data_type remove_text_file_type = static_cast<data_type>(3010);

class server_remove_text_file_request final
    : public message_codec<server_remove_text_file_request, server_text_file_request>
{
public:
    static constexpr data_type message_type = remove_text_file_type;

    static constexpr auto wire() { return fields<server_remove_text_file_request, server_text_file_request>(); }

    server_remove_text_file_request();
};

} // namespace tav
