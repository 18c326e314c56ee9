// Removes one of the caller's server texts with its attachments and mentions, then the
// stored files no other row names (through the store's removal step). Ownership only: no
// role or admin flag stands in for it. A text already gone answers 0 without a notify.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav {

class server_remove_text_request;
class server_remove_text_response;

// The stored files the removed rows named, removed after the answer unless still named.
struct server_remove_state
{
    std::vector<std::string> files;
};

class server_remove_text_command final
    : public command_frame<server_remove_text_command, server_remove_text_request, server_remove_text_response,
                           server_remove_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
