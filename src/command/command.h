// Base of every command: the one place where a command writes on its session's connection.
// A command answers each request exactly once, with async_write_read or async_write_error
// (both resume the session's reading once the reply is written), or streams with
// async_write and ends the stream with one async_read; so a session never has two reads
// pending. Everything is static and keeps no state; the calls return before the write
// completes, and completions run on the connection's strand. Also the stored-file helpers
// (SHA-512 names in the root's "obj" folder) that the commands share.
#pragma once

#include "message/data_status.h"
#include "net/net_fwd.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/system/error_code.hpp>

namespace tav {

class data;
class data_response;
class entity;
class sql_row;

class command
{
public:
    using write_callback = std::function<void(const boost::system::error_code&, std::size_t)>;

    virtual ~command() = default;

    // Serialises the message once and writes it; the callback hears every outcome. The
    // pointer form does nothing at all (no write, no callback) for a null message.
    static void async_write(const std::shared_ptr<pqc_socket>& socket, const data& message, write_callback callback);
    static void async_write(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<data>& message,
                            write_callback callback);
    // The normal answer: writes the message, then reads the session's next request. After a
    // failed write nothing more is read from the connection. Nothing for a null message.
    static void async_write_read(const std::shared_ptr<pqc_socket>& socket, const data& message);
    static void async_write_read(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<data>& message);
    // A refusal or failure: sets the status, answers as async_write_read, then logs the text
    // at the level the status selects. Nothing at all for a null socket or response.
    static void async_write_error(const std::shared_ptr<pqc_socket>& socket,
                                  const std::shared_ptr<data_response>& response, std::string_view text,
                                  data_status status);
    // Makes the TCP machine read the session's next request.
    static void async_read(const std::shared_ptr<pqc_socket>& socket);

    // "%s in %s (%s)" and its kin, filled with the status's text, the command's class name and
    // the user's name; empty (the failure logged) when the format does not fit.
    static std::string format_string(const char* format, data_status status, const char* command_name,
                                     std::string_view user_name);
    // The name of the user behind an entity; empty without a user component.
    static std::string user_name(const std::shared_ptr<entity>& user);

    // Removes the stored file of a digest unless a row still names it: 1 when a file went.
    // A database failure throws.
    static int remove_file(std::string_view hash);
    // The stored files of a row's "hash" and "image_hash" columns: how many went.
    static int remove_files(const std::shared_ptr<sql_row>& row);
    static int remove_files(const std::vector<std::shared_ptr<sql_row>>& rows);
};

} // namespace tav
