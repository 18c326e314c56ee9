/*
 * Computes how many bytes to reserve for strings, records and messages, and serializes messages
 * given by reference or pointer.
 */
#include "message/packed_size.h"

#include "message/data.h"
#include "message/data_object.h"
#include "message/wire_codec.h"

#include <cstring>

namespace tav {

std::uint64_t packed_size_of_length(std::uint64_t length)
{
    return wire::string_bound(length);
}

std::uint64_t packed_size_of_string(std::string_view bytes)
{
    return wire::string_bound(bytes.size());
}

std::uint64_t packed_size_of_c_string(const char* text)
{
    // strlen must not receive null, so null counts as length 0.
    return wire::string_bound(text ? std::strlen(text) : 0);
}

std::uint64_t packed_size_of_object(const data_object& record)
{
    return record.packed_size();
}

std::uint64_t packed_size_of_object(const std::shared_ptr<data_object>& record)
{
    // A null record is packed as nil, which takes one byte in MessagePack.
    return record ? record->packed_size() : 1;
}

std::uint64_t packed_size_of_message(const data& message)
{
    // Padding is added only here; the pointer overload calls this one.
    return message.packed_size() + message.padding;
}

std::uint64_t packed_size_of_message(const std::shared_ptr<data>& message)
{
    return message ? packed_size_of_message(*message) : 1;
}

std::string serialize_message(const data& message)
{
    return message.serialize();
}

std::string serialize_message(const std::shared_ptr<data>& message)
{
    // Null yields no bytes here, although its size bound is 1.
    return message ? message->serialize() : std::string();
}

} // namespace tav
