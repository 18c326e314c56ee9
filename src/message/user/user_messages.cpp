#include "message/user/user_messages.h"

#include <array>

namespace tav {

namespace {

// One `route<class>()` per message class of the area; until the first one lands, every
// type is answered as unknown. (With rows, a plain `constexpr message_route routes[]`.)
constexpr std::array<message_route, 0> routes{};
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
