// Edits a channel: the fields the request's mask names. Needs the right to manage the channel
// (channel_right::manage) or the admin flag. A new image is verified and stored before
// anything is written; the row is written on the server strand, every user who can see the
// channel after the change hears of it (the administrators too), and a replaced or cleared
// image's file goes after the answer unless a row still names it. An edit that makes a public
// channel secret takes its sight from users: those who saw it before and not after hear of
// its removal instead (administrators aside) and leave the voice of its rooms. A channel with
// more direct members than a secret one may hold is not made secret, and an edit that would
// take the channel tree past its bound is not made: both are refused with 7 (channel_bounds.h).
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <cstdint>
#include <string>

namespace tav {

class channel_edit_request;
class channel_edit_response;

struct channel_edit_image
{
    // Held until the row naming the new image is written.
    file_write_claim claim;
    // The image the row named before, when the edit replaced or cleared it.
    std::string replaced;
    // The edit made a public channel secret; and its stamp.
    bool made_secret = false;
    std::uint64_t modified = 0;
};

class channel_edit_command final
    : public command_frame<channel_edit_command, channel_edit_request, channel_edit_response, channel_edit_image>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    // 4 for an image whose digest is not the one sent; 2 when it cannot be stored.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
