/*
 * Reads a page of texts on the side or sides of a text that the request asks for, then cuts it
 * down to what one answer can hold. The direction picks both the table query and the way of
 * cutting.
 */
#include "command/quantum/quantum_get_texts_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "db/table/quantum_text_table.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/text_data.h"

namespace tav {

verdict quantum_get_texts_command::check(context& call) const
{
    return keep_quantum_alive(call, call.request->quantum_id);
}

void quantum_get_texts_command::read(context& call) const
{
    const auto& request = *call.request;
    auto* connection = &call.connection();
    const std::uint64_t reader = call.requester_id();
    auto& texts = call.response->texts;
    switch (request.direction) {
    case quantum_get_texts_request::older:
        texts = quantum_text_get_older(connection, request.text_id, request.quantum_id, reader);
        break;
    case quantum_get_texts_request::newer:
        texts = quantum_text_get_newer(connection, request.text_id, request.quantum_id, reader);
        break;
    case quantum_get_texts_request::both:
        texts = quantum_text_get_both(connection, request.text_id, request.quantum_id, reader);
        // The page has the asked text in its midst, so it is trimmed around that text; cutting it
        // from one end could lose the text itself. The return skips the cut below.
        keep_around(*call.response, texts, request.text_id);
        return;
    // An unknown direction runs no query and leaves the list as the response had it.
    default:
        break;
    }
    keep_what_fits(*call.response, texts);
}

template class command_frame<quantum_get_texts_command, quantum_get_texts_request, quantum_get_texts_response>;

} // namespace tav
