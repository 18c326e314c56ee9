// Size bounds that reserve output buffers, and the null-safe serialize of a message. None
// of them fails; a bound never rejects anything.
#pragma once

#include "message/message_fwd.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

// A str of that many bytes: length + 1 below 32, + 2 below 256, + 3 up to 65535, else + 5.
std::uint64_t packed_size_of_length(std::uint64_t length);
std::uint64_t packed_size_of_string(std::string_view bytes);
// A null pointer counts as the empty string.
std::uint64_t packed_size_of_c_string(const char* text);

// 1 (nil) for a null pointer, else the record's packed_size.
std::uint64_t packed_size_of_object(const data_object& record);
std::uint64_t packed_size_of_object(const std::shared_ptr<data_object>& record);

// 1 for a null pointer, else the message's packed_size plus its padding.
std::uint64_t packed_size_of_message(const data& message);
std::uint64_t packed_size_of_message(const std::shared_ptr<data>& message);

// The message's whole frame; empty for a null pointer.
std::string serialize_message(const data& message);
std::string serialize_message(const std::shared_ptr<data>& message);

} // namespace tav
