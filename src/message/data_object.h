// Base of every record (text, file, room ...): a record travels inside a message body as
// one array whose first element is this base's empty array. Records are created with
// make_shared, filled by one thread before they are shared, and never copied.
#pragma once

#include "message/validator.h"
#include "message/wire_fields.h"

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <memory>

namespace tav {

class data_object : public validator
{
public:
    // The empty array that opens every record.
    static constexpr auto wire() { return fields<data_object>(); }

    data_object() = default;
    data_object(const data_object&) = delete;
    data_object& operator=(const data_object&) = delete;
    virtual ~data_object() = default;

    // An upper bound of the record's packed size, used only to reserve output buffers.
    virtual std::uint64_t packed_size() const { return 1; }
};

// The text form of a record held by a shared pointer: nothing for a null pointer.
template <std::derived_from<data_object> R>
std::ostream& operator<<(std::ostream& out, const std::shared_ptr<R>& record)
{
    if (record)
        out << *record;
    return out;
}

} // namespace tav
