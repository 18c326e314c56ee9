// One row of an area's dispatch table: a request type and how to run its command. Each area
// keeps one table (`<area>/<area>_commands.cpp`); adding a command is adding its row:
//
//     route_command<server_ping_command>(),
//
// The type comes from the command's request class, so there is no second list to keep in
// step, and a table states `static_assert(distinct_commands(routes));`, so a repeated row
// does not compile. A row runs its command only for a request (kind 1) of exactly the class the command
// names, checked with a dynamic cast, and says whether it did: any other object is left to the
// caller, which ends the connection. The command lives on the stack for one call.
#pragma once

#include "message/data_request.h"
#include "server/command_component.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tav {

struct command_route
{
    // True when the command ran (and so answers).
    using function = bool (*)(const std::shared_ptr<entity>&, const std::shared_ptr<pqc_socket>&,
                              const std::shared_ptr<data>&);

    std::uint16_t type;
    function execute;
};

struct udp_command_route
{
    using function = std::shared_ptr<data> (*)(const std::shared_ptr<entity>&, const std::shared_ptr<pqc_socket>&,
                                               const udp_endpoint&, const std::shared_ptr<data>&);

    std::uint16_t type;
    function execute;
};

// The request as the command's own class, or null when it is another class or not a request.
template <class Request>
std::shared_ptr<Request> checked_request(const std::shared_ptr<data>& message)
{
    auto request = std::dynamic_pointer_cast<Request>(message);
    if (!request || !request->is_kind(data_request::message_kind))
        return nullptr;
    return request;
}

// True when no two rows name the same type.
template <class Route>
constexpr bool distinct_commands(std::span<const Route> routes)
{
    for (std::size_t i = 0; i < routes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (routes[i].type == routes[j].type)
                return false;
    return true;
}

template <class Command>
constexpr command_route route_command()
{
    using request_type = typename Command::request_type;
    return {code(request_type::message_type),
            [](const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
               const std::shared_ptr<data>& message) {
                const auto request = checked_request<request_type>(message);
                if (!request)
                    return false;
                Command command;
                command.execute(user, socket, request);
                return true;
            }};
}

template <class Command>
constexpr udp_command_route route_udp_command()
{
    using request_type = typename Command::request_type;
    return {code(request_type::message_type),
            [](const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& connection,
               const udp_endpoint& sender, const std::shared_ptr<data>& message) -> std::shared_ptr<data> {
                if (const auto request = checked_request<request_type>(message)) {
                    Command command;
                    return command.execute_udp(user, connection, sender, request);
                }
                return nullptr;
            }};
}

} // namespace tav
