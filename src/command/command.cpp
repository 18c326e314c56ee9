/*
 * Hands a session's socket back to the TCP machine for its next read, and builds refusal text so
 * that a formatting exception is logged instead of reaching the caller.
 */
#include "command/command.h"

#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "core/log_format.h"
#include "core/log_level.h"
#include "net/pqc_socket.h"
#include "server/server_tcp_machine_component.h"

#include <sstream>

namespace tav {

void command::async_read(const std::shared_ptr<pqc_socket>& socket)
{
    // The session's user entity climbs to the owner, which always holds the machine.
    const auto user = socket->session_entity;
    // A socket without a user entity uses the global entity's machine; when neither yields one, no
    // read is started.
    const auto machine = user ? user->find<server_tcp_machine_component>()
                              : (global_entity ? global_entity->get<server_tcp_machine_component>() : nullptr);
    if (machine)
        machine->async_read(socket);
}

std::string command::format_string(const char* format, data_status status, const char* command_name,
                                   std::string_view user_name)
{
    try {
        // The status is turned into text by its stream operator first, so format_text receives
        // only strings.
        std::ostringstream status_text;
        status_text << status;
        return format_text(format, status_text.str(), command_name, user_name);
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        return {};
    }
}

} // namespace tav
