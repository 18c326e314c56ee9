#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> server_layouts()
{
    static const wire_layout rows[] = {
        layout<server_ping_request>("b4c756f2db161ed5"),
        layout<server_ping_response>("1ed0af68e30d2e12"),
    };
    return rows;
}

} // namespace tav::test
