// Removes a text of the room with its attachments and mentions, marks the texts quoting it,
// then removes the stored files no other row names (through the store's removal step). With
// room access (the admin flag passes), permission bit 6 removes any text and bit 0 one's own;
// a text of another room is a missing text. A text already gone answers 0 without a notify.
#pragma once

#include "command/command_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

class room_remove_text_request;
class room_remove_text_response;

// The stored files the removed rows named, removed after the answer unless still named.
struct room_remove_text_state
{
    std::vector<std::string> files;
};

class room_remove_text_command final
    : public command_frame<room_remove_text_command, room_remove_text_request, room_remove_text_response,
                           room_remove_text_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change, .transaction = true};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
