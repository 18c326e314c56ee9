/*
 * Builds the notes answer from its type code or from a request, reports whether it holds notes,
 * and instantiates its codec.
 */
#include "message/server/server_get_notes_response.h"

#include "message/records.h"
#include "message/wire_codec.h"

namespace tav {

server_get_notes_response::server_get_notes_response() : message_codec(message_type) {}

server_get_notes_response::server_get_notes_response(const std::shared_ptr<data_request>& request)
    : message_codec(request)
{
}

bool server_get_notes_response::empty() const
{
    // Null entries count too: a list of one null is not empty.
    return notes.empty();
}

template class message_codec<server_get_notes_response, server_response>;
static_assert(wire_element_count<server_get_notes_response> == 2, "the list holds the stated number of elements");

} // namespace tav
