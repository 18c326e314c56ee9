// Pushes of a new text to its recipients' mobile devices: one request per device token of a
// user the server would let in now (active; an administrator or whitelisted, or on a public
// server not blacklisted), the text's record sealed to the recipient's own key, handed to
// the gateway component, which seals and delivers each in the background on its own
// threads. The `send_` forms choose the recipients on the calling thread with their own
// leased connection and no lock; a failure there (a failing statement) throws to the
// caller, a failure of one recipient's sealing is logged at info level on the gateway's
// threads and the others are served. The `post_` forms run the same on the server's event
// loop and log what throws. Nobody is ever answered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tav {

class entity;
class room_add_text_request;
class user_add_text_request;

// A stored room text (its request carries the new text_id). The sender is the user entity
// that wrote it; the sender's own devices get nothing.
void send_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request);
void post_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request);

// A committed direct text to request->user_id, who receives the recipient's cipher copy
// and the id of that copy, the one the recipient's own reads know.
void send_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request,
                         std::uint64_t receiver_text_id);
void post_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request,
                         std::uint64_t receiver_text_id);

// The text limits of a push: a longer text is marked cut, and a plain one carries its
// first push_cut_bytes (which may end inside a character).
inline constexpr std::size_t push_text_bytes = 1024;
inline constexpr std::size_t push_cut_bytes = 256;

} // namespace tav
