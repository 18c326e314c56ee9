#include "message/quantum/quantum_messages.h"

#include "message/quantum/quantum_remove_user_notify.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown.
constexpr message_route routes[] = {
    route<quantum_remove_user_notify>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_quantum_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> quantum_routes()
{
    return routes;
}

} // namespace tav
