// An ordered list of messages with a codec of its own: each message's header and body, one
// after the other, with no count, no enclosing array and no padding. Filled by one thread.
// `deserialize` throws what the factory throws and keeps the messages read before a failure.
#pragma once

#include "message/message_fwd.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class data_list
{
public:
    std::vector<std::shared_ptr<data>> messages;

    // A list appended to itself doubles.
    void append(const data_list& other);
    // Nothing for a null pointer.
    void append(const std::shared_ptr<data_list>& other);

    // A null entry is skipped.
    void pack(message_packer& out) const;
    std::string serialize() const;
    // Replaces the entries with the messages read from the bytes; a message the factory
    // answers with null (an unknown area or kind, a nil body) is left out and reading
    // goes on.
    void deserialize(std::string_view bytes);
};

} // namespace tav
