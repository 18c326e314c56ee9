// Removes one of the caller's notes; its file rows go with it (the schema cascades), and the
// note's picture and the stored files of its files go after the answer, each unless a row
// still names it. The note must be the caller's own: the admin flag does not pass that. A note
// already gone answers 0 without a notify.
#pragma once

#include "command/command_frame.h"

#include <string>
#include <vector>

namespace tav {

class note_remove_request;
class note_remove_response;

struct note_remove_state
{
    // The removed note's picture, files and previews.
    std::vector<std::string> digests;
};

class note_remove_command final
    : public command_frame<note_remove_command, note_remove_request, note_remove_response, note_remove_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
