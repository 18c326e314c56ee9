// Finds the room's 128 newest texts containing the request's text ('%' and '_' are
// wildcards), newest first, each read whole; none for a text longer than the database takes
// as a pattern. Needs room access (the admin flag passes).
#pragma once

#include "command/command_frame.h"

namespace tav {

class room_search_texts_request;
class room_search_texts_response;

class room_search_texts_command final
    : public command_frame<room_search_texts_command, room_search_texts_request, room_search_texts_response>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
