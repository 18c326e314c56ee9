// Edits a user's profile: the avatar, image and name its mask names; the row is always
// marked active and stamped. A user edits itself (a request naming nobody names the caller);
// another user's profile needs bit 12 or the admin flag. Setting the image needs bit 20 or
// bit 12 or the admin flag, decided once in `check`; without it the image fields are ignored.
// A new image is verified and stored in `check`, before anything is written; the row is
// written on the server strand, and once it is committed, before the answer, the user's copy in
// memory (user_component) follows it when the user is known to the server; every device hears of a
// change to what clients see (the avatar, image or name taking a new value, or an inactive row
// made active; a stamp alone is none), and the replaced image's file goes after the answer
// unless a row still names it.
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

#include <cstdint>
#include <string>

namespace tav {

class user_edit_request;
class user_edit_response;

struct user_edit_image
{
    // The caller may set images: decided once, in `check`.
    bool may_set = false;
    // Held until the row naming the new image is written.
    file_write_claim claim;
    // The image the row named before, when the edit replaced or cleared it.
    std::string replaced;
    // The stamp the edit wrote; 0 when it wrote no row.
    std::uint64_t modified = 0;
};

class user_edit_command final
    : public command_frame<user_edit_command, user_edit_request, user_edit_response, user_edit_image>
{
public:
    static constexpr command_settings settings{.work = command_work::change};

    // 14 for a hash that names nobody; 3 for another user's profile without the right; 9 for a
    // name longer than a join accepts; 4 for an image whose digest is not the one sent; 2 when
    // the image cannot be stored.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    void settle(context& call) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
