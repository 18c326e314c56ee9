/*
 * Defines the attachment removal response and instantiates its codec; without fields of its own,
 * its one wire element is the nested `server_text_file_response` part.
 */
#include "message/server/server_remove_text_file_response.h"

#include "message/wire_codec.h"

namespace tav {

server_remove_text_file_response::server_remove_text_file_response() : message_codec(message_type) {}

template class message_codec<server_remove_text_file_response, server_text_file_response>;
static_assert(wire_element_count<server_remove_text_file_response> == 1,
              "the list holds the stated number of elements");

} // namespace tav
