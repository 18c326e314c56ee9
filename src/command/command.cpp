#include "command/command.h"

#include "core/entity.h"
#include "core/file_util.h"
#include "core/global_entity.h"
#include "core/log_format.h"
#include "core/log_level.h"
#include "core/paths_component.h"
#include "db/sql_row.h"
#include "db/table/file_reference_table.h"
#include "message/data.h"
#include "message/data_response.h"
#include "net/pqc_socket.h"
#include "server/server_tcp_machine_component.h"
#include "server/stored_file.h"
#include "server/user_component.h"

#include <boost/asio/error.hpp>

#include <sstream>

namespace tav {

void command::async_write(const std::shared_ptr<pqc_socket>& socket, const data& message, write_callback callback)
{
    auto bytes = std::make_shared<std::string>(message.serialize());
    socket->write(bytes, [socket, bytes, callback = std::move(callback)](const boost::system::error_code& ec,
                                                                        std::size_t count) { callback(ec, count); });
}

void command::async_write(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<data>& message,
                          write_callback callback)
{
    if (message)
        async_write(socket, *message, std::move(callback));
}

void command::async_write_read(const std::shared_ptr<pqc_socket>& socket, const data& message)
{
    auto bytes = std::make_shared<std::string>(message.serialize());
    socket->write(bytes, [socket, bytes](const boost::system::error_code& ec, std::size_t) {
        if (!ec)
            async_read(socket);
    });
}

void command::async_write_read(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<data>& message)
{
    if (message)
        async_write_read(socket, *message);
}

void command::async_write_error(const std::shared_ptr<pqc_socket>& socket,
                                const std::shared_ptr<data_response>& response, std::string_view text,
                                data_status status)
{
    if (!socket || !response)
        return;
    const auto code = static_cast<std::uint8_t>(status);
    response->status = code;
    async_write_read(socket, *response);
    log_message(log_level_for_status(code), text);
}

void command::async_read(const std::shared_ptr<pqc_socket>& socket)
{
    // The session's user entity climbs to the owner, which always holds the machine.
    const auto user = socket->session_entity;
    const auto machine = user ? user->find<server_tcp_machine_component>()
                              : (global_entity ? global_entity->get<server_tcp_machine_component>() : nullptr);
    if (machine)
        machine->async_read(socket);
}

std::string command::format_string(const char* format, data_status status, const char* command_name,
                                   std::string_view user_name)
{
    try {
        std::ostringstream status_text;
        status_text << status;
        return format_text(format, status_text.str(), command_name, user_name);
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
        return {};
    }
}

std::string command::user_name(const std::shared_ptr<entity>& user)
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    return profile ? profile->get_name() : std::string();
}

int command::remove_file(std::string_view hash)
{
    return remove_stored_file(hash);
}

int command::remove_files(const std::shared_ptr<sql_row>& row)
{
    return remove_stored_files(row);
}

int command::remove_files(const std::vector<std::shared_ptr<sql_row>>& rows)
{
    return remove_stored_files(rows);
}

} // namespace tav
