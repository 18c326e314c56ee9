#include "message/server/server_add_text_request.h"

#include "message/mention_data.h"
#include "message/wire_codec.h"

namespace tav {

server_add_text_request::server_add_text_request() : message_codec(message_type) {}

bool server_add_text_request::valid() const
{
    // A new text has no id yet: the request part's rule, not the text's.
    return data_request::valid() && wire::own_fields_valid(*this) && (!text.empty() || files != 0);
}

template class message_codec<server_add_text_request, server_text_request>;
static_assert(wire_element_count<server_add_text_request> == 8, "the list holds the stated number of elements");

} // namespace tav
