/*
 * Passes a new text to the push, letting a test hook see it first.
 */
#include "command/room/room_text_push.h"

#include "core/test_hook.h"
#include "server/text_push.h"

#include <utility>

namespace tav {

namespace {

test_hook<const room_add_text_request&> push_hook;

} // namespace

void hand_room_text_to_push(const std::shared_ptr<entity>& poster, const std::shared_ptr<room_add_text_request>& text)
{
    // The hook takes a reference, so a null text skips it; a hook that throws keeps the text from
    // being posted.
    if (text)
        push_hook.run(*text);
    post_room_text_push(poster, text);
}

void set_room_text_push_hook(std::function<void(const room_add_text_request&)> hook)
{
    push_hook.set(std::move(hook));
}

} // namespace tav
