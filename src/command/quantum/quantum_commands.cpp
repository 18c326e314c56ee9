/*
 * Maps the quantum request types to the commands that run them. Most rows come from
 * `route_command`, which derives them from the command class; one is written by hand because its
 * type has no request class of its own. The table is built and checked for duplicates at compile
 * time, and callers get a view of it.
 */
#include "command/quantum/quantum_commands.h"

#include "command/quantum/quantum_add_text_command.h"
#include "command/quantum/quantum_add_user_command.h"
#include "command/quantum/quantum_edit_text_command.h"
#include "command/quantum/quantum_get_text_command.h"
#include "command/quantum/quantum_get_text_file_command.h"
#include "command/quantum/quantum_get_text_file_data_command.h"
#include "command/quantum/quantum_get_text_file_image_command.h"
#include "command/quantum/quantum_get_texts_command.h"
#include "command/quantum/quantum_get_users_command.h"
#include "command/quantum/quantum_ping_command.h"
#include "command/quantum/quantum_remove_command.h"
#include "command/quantum/quantum_remove_text_command.h"
#include "command/quantum/quantum_remove_texts_command.h"
#include "command/quantum/quantum_remove_user_command.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_text_file_data_response.h"
#include "message/quantum/quantum_get_text_file_image_response.h"
#include "message/quantum/quantum_get_text_file_response.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/quantum/quantum_get_users_response.h"
#include "message/quantum/quantum_remove_user_request.h"
#include "message/quantum/quantum_request.h"

namespace tav {

namespace {

// Type 3006 has no request class: its row takes any quantum request of that type, which
// only the server itself can make (the factory builds none from a frame).
constexpr command_route remove_texts_route()
{
    // The lambda captures nothing: all it needs comes in as arguments, which lets the row be a
    // compile-time constant.
    return {code(data_type::remove_texts),
            [](const std::shared_ptr<entity>& user, const std::shared_ptr<pqc_socket>& socket,
               const std::shared_ptr<data>& message) {
                const auto request = checked_request<quantum_request>(message);
                // False tells the caller that the message did not fit this row, and no command has
                // run.
                if (!request)
                    return false;
                quantum_remove_texts_command().execute(user, socket, request);
                // True means the request was handed to the command, not that the command
                // succeeded: a refusal inside `execute` does not show here.
                return true;
            }};
}

// A new quantum command needs its row here, or its type is not found in this table. The
// hand-written row stands beside the derived ones and is used the same way.
constexpr command_route routes[] = {
    route_command<quantum_add_text_command>(),
    route_command<quantum_add_user_command>(),
    route_command<quantum_edit_text_command>(),
    route_command<quantum_get_text_command>(),
    route_command<quantum_get_text_file_command>(),
    route_command<quantum_get_text_file_data_command>(),
    route_command<quantum_get_text_file_image_command>(),
    route_command<quantum_get_texts_command>(),
    route_command<quantum_get_users_command>(),
    route_command<quantum_ping_command>(),
    route_command<quantum_remove_command>(),
    route_command<quantum_remove_text_command>(),
    route_command<quantum_remove_user_command>(),
    remove_texts_route(),
};
// A second row for a type, say another one with `data_type::remove_texts`, stops the build here
// instead of leaving two commands for one request.
static_assert(distinct_commands<command_route>(routes), "a dispatch table names each type once");

} // namespace

std::span<const command_route> quantum_commands()
{
    // The span points into the static table, so it stays valid for the whole run and owns nothing.
    return routes;
}

} // namespace tav
