// Removes one file of one of the caller's notes; its stored file and preview go after the
// answer unless a row still names them. The note must be the caller's own (the admin flag
// does not pass that); a file that is not one of the note's, or is gone already, answers 0
// without a notify.
#pragma once

#include "command/command_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace tav {

class note_remove_file_request;
class note_remove_file_response;

struct note_remove_file_state
{
    // The removed row's "hash" and "image_hash".
    std::vector<std::string> files;
};

class note_remove_file_command final
    : public command_frame<note_remove_file_command, note_remove_file_request, note_remove_file_response,
                           note_remove_file_state>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
