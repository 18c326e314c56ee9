/*
 * Defines the attachment removal notification and instantiates its codec; without fields of its
 * own, its one wire element is the nested `server_text_file_notify` part.
 */
#include "message/server/server_remove_text_file_notify.h"

#include "message/wire_codec.h"

namespace tav {

server_remove_text_file_notify::server_remove_text_file_notify() : message_codec(message_type) {}

template class message_codec<server_remove_text_file_notify, server_text_file_notify>;
static_assert(wire_element_count<server_remove_text_file_notify> == 1, "the list holds the stated number of elements");

} // namespace tav
