// The 3010 response shape: built only by the factory.
#pragma once

#include "message/server/server_remove_text_file_request.h"
#include "message/server/server_text_file_response.h"

#include <cstdint>

namespace tav {

class server_remove_text_file_response final
    : public message_codec<server_remove_text_file_response, server_text_file_response>
{
public:
    // Taken from the request's header, so that request and response cannot drift apart in their
    // type code.
    static constexpr data_type message_type = remove_text_file_type;

    // The empty field list still yields one element, the nested base part.
    static constexpr auto wire() { return fields<server_remove_text_file_response, server_text_file_response>(); }

    server_remove_text_file_response();
};

} // namespace tav
