// Changes a server text's mentions (mask bit 0) or its text and signature (mask bit 2), and
// always its modified time, in one transaction; the notify follows the commit. Only the
// owner, with permission bit 19 or the admin flag; the length limit and the signature apply
// whatever the mask says.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_edit_text_request;
class server_edit_text_response;

class server_edit_text_command final
    : public command_frame<server_edit_text_command, server_edit_text_request, server_edit_text_response>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
};

} // namespace tav
