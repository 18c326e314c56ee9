/*
 * Constructs push gateway requests, fixing the area here so that a derived class supplies only its
 * type.
 */
#include "message/fcm/fcm_request.h"

#include "message/wire_codec.h"

namespace tav {

fcm_request::fcm_request(data_type type) : message_codec(type, message_area) {}

fcm_request::fcm_request(data_type type, bool reply) : message_codec(type, message_area)
{
    set_flag(flag_response, reply);
}

template class message_codec<fcm_request, data_request>;

} // namespace tav
