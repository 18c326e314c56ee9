// Where a new room text is handed to the push of the audience's mobile devices. Nothing is
// pushed yet: until the gateway client sends room texts this stays a call point, which tests
// observe through the hook. Any thread; throws nothing the hook does not throw.
#pragma once

#include <functional>
#include <memory>

namespace tav {

class entity;
class room_add_text_request;

// Called once per stored text, after its rows are committed.
void send_room_text_push(const std::shared_ptr<entity>& poster, const std::shared_ptr<room_add_text_request>& text);
// Runs instead of nothing on each call; an empty hook restores nothing.
void set_room_text_push_hook(std::function<void(const room_add_text_request&)> hook);

} // namespace tav
