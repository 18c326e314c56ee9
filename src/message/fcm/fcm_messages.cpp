/*
 * Holds the push area's routing table and hands it, with the header and body, to the shared area
 * maker.
 */
#include "message/fcm/fcm_messages.h"

#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area.
constexpr message_route routes[] = {
    route<fcm_add_request>(),
    route<fcm_add_response>(),
};
// A repeated pair stops the build here.
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_fcm_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::no_notifies);
}

std::span<const message_route> fcm_routes()
{
    // The table has static storage, so the span never dangles.
    return routes;
}

} // namespace tav
