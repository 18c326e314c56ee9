/*
 * Routes a received request to its command in two steps: the area picks a dispatch table, and the
 * type picks a row in it. TCP and UDP have separate tables, and a request that finds no table or
 * no row is logged and ends in false or null without running a command. Otherwise the row's
 * function gets the arguments as they came and its result is returned unchanged. The last two
 * methods only pass work on to the user and room commands.
 */
#include "command/command_component_impl.h"

#include "command/channel/channel_commands.h"
#include "command/note/note_commands.h"
#include "command/room/room_commands.h"
#include "command/room/room_voice.h"
#include "command/server/server_commands.h"
#include "command/user/user_access_reload.h"
#include "command/user/user_commands.h"
#include "core/log_format.h"
#include "message/data.h"
#include "message/data_area.h"
#include "message/data_type.h"
#include "net/endpoint_text.h"
#include "net/pqc_socket.h"

#include <boost/asio/ip/udp.hpp>

#include <span>
#include <sstream>

namespace tav {

namespace {

// Goes through the code's stream operator, so the log line carries the text that operator writes;
// the formats below take it as '%s'.
template <typename Code>
std::string code_text(Code code)
{
    std::ostringstream out;
    out << code;
    return out.str();
}

std::string sender_text(const udp_endpoint& sender)
{
    return endpoint_text(sender.address(), sender.port());
}

// Walks the table in order and returns the first row whose type matches, or null. The pointer
// leads into the table itself, not a copy, so it is good only as long as the table's storage is.
template <typename Route>
const Route* find_route(std::span<const Route> routes, std::uint16_t type)
{
    for (const auto& route : routes) {
        if (route.type == type)
            return &route;
    }
    return nullptr;
}

// The area's table and the line that names a type it does not route, with that line's kind
// (the lines of what a client sends are bounded per kind); none for an area that is not
// served over TCP.
struct tcp_area
{
    std::span<const command_route> routes;
    const char* unknown_type;
    const char* kind;
};

// Leaves `out` untouched when it returns false, so it may be read only after true. An area added
// here needs all three members, since execute_tcp logs with the last two when the type has no row.
bool tcp_area_of(std::uint16_t area, tcp_area& out)
{
    switch (static_cast<data_area>(area)) {
    case data_area::channel:
        out = {channel_commands(), "TCP invalid channel type '%s' from %s", "TCP invalid channel type"};
        return true;
    case data_area::note:
        out = {note_commands(), "TCP invalid note type '%s' from %s", "TCP invalid note type"};
        return true;
    case data_area::room:
        out = {room_commands(), "TCP invalid room type '%s' from %s", "TCP invalid room type"};
        return true;
    case data_area::server:
        out = {server_commands(), "TCP invalid server type '%s' from %s", "TCP invalid server type"};
        return true;
    case data_area::user:
        out = {user_commands(), "TCP invalid user type '%s' from %s", "TCP invalid user type"};
        return true;
    default: return false;
    }
}

} // namespace

bool command_component_impl::execute_tcp(const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
                                         const std::shared_ptr<data>& request)
{
    tcp_area area;
    if (!tcp_area_of(request->area, area)) {
        // The kind is fixed text without the received value: areas 900 and 901, if neither is
        // routed, count against the same bound, so varying the number opens no new one.
        log_bounded(log_level::audit, "TCP invalid category", "TCP invalid category '%s' from %s",
                    code_text(data_area{request->area}), endpoint_text(*socket));
        return false;
    }
    const auto* route = find_route(area.routes, request->type);
    if (!route) {
        log_bounded(log_level::audit, area.kind, area.unknown_type, code_text(data_type{request->type}),
                    endpoint_text(*socket));
        return false;
    }
    return route->execute(user, socket, request);
}

std::shared_ptr<data> command_component_impl::execute_udp(const std::shared_ptr<entity>& user,
                                                          const std::shared_ptr<pqc_socket>& connection,
                                                          const udp_endpoint& sender,
                                                          const std::shared_ptr<data>& request)
{
    // A session's holder can send these as fast as datagrams go: bounded per kind.
    std::span<const udp_command_route> routes;
    // Both texts are set in each case that reaches the lookup, and the default case returns before
    // they are used; a new area must set them along with its table.
    const char* unknown_type = nullptr;
    const char* kind = nullptr;
    switch (static_cast<data_area>(request->area)) {
    case data_area::room:
        routes = room_udp_commands();
        unknown_type = "UDP invalid room type '%s' from %s";
        kind = "UDP invalid room type";
        break;
    case data_area::server:
        routes = server_udp_commands();
        unknown_type = "UDP invalid server type '%s' from %s";
        kind = "UDP invalid server type";
        break;
    default:
        log_bounded(log_level::audit, "UDP invalid category", "UDP invalid category '%s' from %s",
                    code_text(data_area{request->area}), sender_text(sender));
        return nullptr;
    }
    const auto* route = find_route(routes, request->type);
    if (!route) {
        log_bounded(log_level::audit, kind, unknown_type, code_text(data_type{request->type}), sender_text(sender));
        return nullptr;
    }
    return route->execute(user, connection, sender, request);
}

void command_component_impl::access_reloaded(std::vector<std::shared_ptr<entity>> demoted)
{
    // The list was taken by value, so it can be moved on instead of copied.
    follow_access_reload(std::move(demoted));
}

std::size_t command_component_impl::sweep_voice(std::int64_t now, std::chrono::nanoseconds idle)
{
    return leave_idle_voice(now, idle);
}

} // namespace tav
