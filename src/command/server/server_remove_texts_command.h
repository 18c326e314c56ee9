// Removes every server text of the caller with their attachments and mentions, then the
// stored files no other row names. Never refused: it only ever removes the caller's own.
#pragma once

#include "command/command_frame.h"
#include "command/server/server_remove_text_command.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_remove_texts_request;
class server_remove_texts_response;

class server_remove_texts_command final
    : public command_frame<server_remove_texts_command, server_remove_texts_request, server_remove_texts_response,
                           server_remove_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
