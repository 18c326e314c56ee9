#include "message/server/server_messages.h"

#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown.
constexpr message_route routes[] = {
    route<server_ping_request>(),
    route<server_ping_response>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_server_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> server_routes()
{
    return routes;
}

} // namespace tav
