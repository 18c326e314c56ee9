// Where a new room text is handed to the push of the audience's mobile devices (posted to the
// server's event loop, which logs its failures); tests see each hand-over through the hook.
// Any thread; throws nothing the hook does not throw.
#pragma once

#include <functional>
#include <memory>

namespace tav {

class entity;
class room_add_text_request;

// Called once per stored text, after its rows are committed.
void hand_room_text_to_push(const std::shared_ptr<entity>& poster, const std::shared_ptr<room_add_text_request>& text);
// Runs before each hand-over; an empty hook removes it.
void set_room_text_push_hook(std::function<void(const room_add_text_request&)> hook);

} // namespace tav
