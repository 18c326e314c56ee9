/*
 * Builds attachment responses; the base constructor handles the request first, then this level
 * takes the attachment's id.
 */
#include "message/server/server_text_file_response.h"

#include "message/server/server_text_file_request.h"
#include "message/wire_codec.h"

namespace tav {

server_text_file_response::server_text_file_response(data_type type) : message_codec(type) {}

server_text_file_response::server_text_file_response(const std::shared_ptr<data_request>& request)
    : message_codec(request)
{
    // The cast gives null for a null or different request, so text_file_id keeps its 0.
    if (const auto file = std::dynamic_pointer_cast<server_text_file_request>(request))
        text_file_id = file->text_file_id;
}

template class message_codec<server_text_file_response, server_text_response>;

} // namespace tav
