/*
 * Defines the two ways to make the preview image response, blank with its type set or from the
 * request it answers, and generates its codec.
 */
#include "message/quantum/quantum_get_text_file_image_response.h"

#include "message/wire_codec.h"

namespace tav {

// One element for the base and one for the image.
static_assert(wire_element_count<quantum_get_text_file_image_response> == 2,
              "the list holds the stated number of elements");

quantum_get_text_file_image_response::quantum_get_text_file_image_response() : message_codec(message_type) {}

quantum_get_text_file_image_response::quantum_get_text_file_image_response(
    const std::shared_ptr<quantum_text_file_request>& request)
    : message_codec(request) {}

template class message_codec<quantum_get_text_file_image_response, quantum_text_file_response>;

} // namespace tav
