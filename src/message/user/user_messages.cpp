#include "message/user/user_messages.h"

#include "message/user/user_add_notify.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown.
constexpr message_route routes[] = {
    route<user_add_notify>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_user_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> user_routes()
{
    return routes;
}

} // namespace tav
