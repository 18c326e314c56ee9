// Creates a channel owned by the caller. Needs the secret-channel role bit for a secret
// channel, the public-channel bit for a public one, or the admin flag. A request naming a
// channel already, or repeating an earlier one of the same owner and timestamp (the same
// channel in every stored field), is answered with that channel's id and creates nothing;
// another channel under that timestamp is refused with 2. The image is verified and stored before the
// row is written (its claim held until then); the row is written on the server strand, and
// every user who can see the new channel hears of it, the administrators too. A channel that
// would take the channel tree past its bound is refused with 7 (channel_bounds.h).
#pragma once

#include "command/command_frame.h"
#include "core/file_write_claim.h"

namespace tav {

class channel_add_request;
class channel_add_response;

class channel_add_command final
    : public command_frame<channel_add_command, channel_add_request, channel_add_response, file_write_claim>
{
public:
    // Run at once when the strand is free: a creation is a user's own first step.
    static constexpr command_settings settings{.work = command_work::change, .dispatch = true};

    // 2 for another channel under the request's timestamp; 4 for an image whose digest is not
    // the one sent; 2 when it cannot be stored.
    verdict check(context& call) const;
    void apply(context& call, sql_connection& connection) const;
    notice notify(context& call) const;
    void after(context& call) const;
};

} // namespace tav
