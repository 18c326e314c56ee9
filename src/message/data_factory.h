// The message factory: turns the plaintext of one received frame into a new message of the
// class its header names. Stateless: any number of threads may call it at once.
//
// It returns null for empty input, for an area without messages (0, 2, 3, 7 or above 10),
// for a kind the area does not serve and for a nil body; nothing is written, the receive
// paths log what they could not use. It throws msgpack's insufficient_bytes, parse_error,
// type_error and size overflow errors for malformed or oversized input, and std::runtime_error
// "Invalid: <header>" for a type the area does not know. Nothing here catches.
#pragma once

#include "message/message_fwd.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace tav {

std::shared_ptr<data> make_data(const char* frame, std::size_t size);
std::shared_ptr<data> make_data(std::string_view frame);

// The area dispatch, for a header and body already unpacked (also used for the messages
// nested in another message).
std::shared_ptr<data> make_data_from_object(const data_header& header, const message_object& body);

} // namespace tav
