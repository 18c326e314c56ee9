/*
 * Starts an attachment answer from a type or a request; the base takes the same request, and this
 * level adds only file_id.
 */
#include "message/quantum/quantum_text_file_response.h"

#include "message/quantum/quantum_text_file_request.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_text_file_response> == 2, "the list holds the stated number of elements");

quantum_text_file_response::quantum_text_file_response(data_type type) : message_codec(type) {}

quantum_text_file_response::quantum_text_file_response(const std::shared_ptr<quantum_text_file_request>& request)
    : message_codec(request)
{
    // A null request leaves file_id at 0, and the response is then not valid.
    if (request)
        file_id = request->file_id;
}

template class message_codec<quantum_text_file_response, quantum_text_response>;

} // namespace tav
