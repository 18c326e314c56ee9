// Must not compile: a routing table that names one (kind, type) twice.
#include "message/message_route.h"
#include "message/server/server_ping_request.h"

namespace tav {

constexpr message_route routes[] = {
    route<server_ping_request>(),
    route<server_ping_request>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace tav
