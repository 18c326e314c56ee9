/*
 * Compiles the push request's codec and pins its wire list at eight elements: the base's part,
 * then seven fields.
 */
#include "message/fcm/fcm_add_request.h"

#include "message/wire_codec.h"

namespace tav {

fcm_add_request::fcm_add_request() : message_codec(message_type) {}

static_assert(wire_element_count<fcm_add_request> == 8, "the list holds the stated number of elements");

template class message_codec<fcm_add_request, fcm_request>;

} // namespace tav
