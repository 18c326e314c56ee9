/*
 * Pages through the caller's side of a conversation from a given text id. The direction picks one
 * of three queries, and the result is then cut down to what one answer can carry.
 */
#include "command/user/user_get_texts_command.h"

#include "command/command_frame.ipp"
#include "command/frame_listing.h"
#include "command/user/user_target.h"
#include "db/table/user_text_table.h"
#include "message/text_data.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"

namespace tav {

namespace {

// On the wire: never renumber.
constexpr std::uint8_t older = 1;
constexpr std::uint8_t newer = 2;
constexpr std::uint8_t around = 3;

} // namespace

verdict user_get_texts_command::check(context& call) const
{
    return resolve_user(call);
}

void user_get_texts_command::read(context& call) const
{
    const auto& request = *call.request;
    auto* connection = &call.connection();
    const std::uint64_t owner = call.requester_id();
    switch (request.direction) {
    case older: call.response->texts = user_text_get_older(connection, request.text_id, owner, request.user_id); break;
    case newer: call.response->texts = user_text_get_newer(connection, request.text_id, owner, request.user_id); break;
    case around:
        // This list extends to both sides of text_id, so it has its own trimming helper that is
        // told that id, and the return skips the general one below.
        call.response->texts = user_text_get_both(connection, request.text_id, owner, request.user_id);
        keep_around(*call.response, call.response->texts, request.text_id);
        return;
    // An unknown direction is not refused: no query runs and the answer goes out without texts.
    default: break;
    }
    keep_what_fits(*call.response, call.response->texts);
}

template class command_frame<user_get_texts_command, user_get_texts_request, user_get_texts_response>;

} // namespace tav
