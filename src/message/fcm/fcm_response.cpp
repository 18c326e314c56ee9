/*
 * Constructs push gateway responses, either from a type with the area fixed here or from the
 * answered request.
 */
#include "message/fcm/fcm_response.h"

#include "message/wire_codec.h"

namespace tav {

fcm_response::fcm_response(data_type type) : message_codec(type, message_area) {}

fcm_response::fcm_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}

template class message_codec<fcm_response, data_response>;

} // namespace tav
