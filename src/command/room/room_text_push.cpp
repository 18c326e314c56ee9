#include "command/room/room_text_push.h"

#include "server/text_push.h"

#include <mutex>

namespace tav {

namespace {

std::mutex hook_mutex;
std::function<void(const room_add_text_request&)> push_hook;

} // namespace

void hand_room_text_to_push(const std::shared_ptr<entity>& poster, const std::shared_ptr<room_add_text_request>& text)
{
    std::function<void(const room_add_text_request&)> hook;
    {
        const std::lock_guard lock(hook_mutex);
        hook = push_hook;
    }
    if (hook && text)
        hook(*text);
    post_room_text_push(poster, text);
}

void set_room_text_push_hook(std::function<void(const room_add_text_request&)> hook)
{
    const std::lock_guard lock(hook_mutex);
    push_hook = std::move(hook);
}

} // namespace tav
