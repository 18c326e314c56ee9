#include "command/server/server_ping_command.h"

#include "command/command_frame.ipp"

#include "core/entity.h"
#include "core/time_component.h"
#include "message/data_notify.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "server/data_notify_list_component.h"
#include "server/device_component.h"
#include "server/device_entity.h"

namespace tav {

namespace {

// Collects the device's ring into the response and stamps the device; answers the device
// component, whose endpoint the two forms treat differently.
std::shared_ptr<device_component> collect(const std::shared_ptr<entity>& user, const server_ping_request& request,
                                          server_ping_response& response)
{
    const auto device = find_or_make_device_entity(user, request.id, request.sender_id);
    const auto ring = device->get<data_notify_list_component>();
    const auto stored = ring->collect(request.since);
    response.messages.assign(stored.begin(), stored.end());
    if (const auto time = device->get<time_component>())
        time->update();
    return device->get<device_component>();
}

} // namespace

void server_ping_command::read(context& call) const
{
    // Over TCP the device collects by ping: no datagram goes to an old address.
    collect(call.user(), *call.request, *call.response)->endpoint.reset();
}

std::shared_ptr<server_ping_response> server_ping_command::execute_udp(
    const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& /*connection*/, const udp_endpoint& sender,
    const std::shared_ptr<server_ping_request>& request)
{
    auto response = std::make_shared<server_ping_response>(request);
    collect(user, *request, *response)->endpoint.update(sender);
    return response;
}

template class command_frame<server_ping_command, server_ping_request, server_ping_response>;

} // namespace tav
