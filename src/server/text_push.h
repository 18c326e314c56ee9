// Pushes of a new text to its recipients' mobile devices: one request per device token,
// the text's record sealed to the recipient's own key, handed to the gateway component,
// which delivers it in the background. The `send_` forms run on the calling worker thread
// with their own leased connection and no lock; a failure outside one recipient's step
// (a failing statement) throws to the caller, a failure of one recipient is logged at info
// level and the others are served. The `post_` forms run the same on the server's event
// loop and log what throws. Nobody is ever answered.
#pragma once

#include <cstddef>
#include <memory>

namespace tav {

class entity;
class room_add_text_request;
class user_add_text_request;

// A stored room text (its request carries the new text_id). The sender is the user entity
// that wrote it; the sender's own devices get nothing.
void send_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request);
void post_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request);

// A committed direct text to request->user_id, who receives the recipient's cipher copy.
void send_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request);
void post_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request);

// The text limits of a push: a longer text is marked cut, and a plain one carries its
// first push_cut_bytes (which may end inside a character).
inline constexpr std::size_t push_text_bytes = 1024;
inline constexpr std::size_t push_cut_bytes = 256;

} // namespace tav
