#include "message/channel/channel_messages.h"

#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_image_response.h"
#include "message/channel/channel_get_response.h"
#include "message/channel/channel_get_rooms_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown. The requests, the responses of the same types, and the notifies
// of a channel that appeared, changed or went away.
constexpr message_route routes[] = {
    route<channel_add_request>(),
    route<channel_add_role_request>(),
    route<channel_add_user_request>(),
    route<channel_edit_request>(),
    route<channel_edit_state_request>(),
    route<channel_remove_request>(),
    route<channel_remove_role_request>(),
    route<channel_remove_user_request>(),
    route<channel_get_request>(),
    route<channel_get_image_request>(),
    route<channel_get_rooms_request>(),
    route<channel_add_response>(),
    route<channel_add_role_response>(),
    route<channel_add_user_response>(),
    route<channel_edit_response>(),
    route<channel_edit_state_response>(),
    route<channel_remove_response>(),
    route<channel_remove_role_response>(),
    route<channel_remove_user_response>(),
    route<channel_get_response>(),
    route<channel_get_image_response>(),
    route<channel_get_rooms_response>(),
    route<channel_add_notify>(),
    route<channel_edit_notify>(),
    route<channel_remove_notify>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_channel_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> channel_routes()
{
    return routes;
}

} // namespace tav
