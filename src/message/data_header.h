// The four numbers that open every frame: kind, area, type and version. The factory picks
// the class of a received message by them; a message keeps its own copy. A header is a
// plain value filled by one thread; reading one throws msgpack's type_error for a header
// that is not an array of numbers that fit 16 bits.
#pragma once

#include "message/message_fwd.h"

#include <cstdint>
#include <iosfwd>
#include <memory>

namespace tav {

class data_header : public std::enable_shared_from_this<data_header>
{
public:
    std::uint16_t kind = 0;
    std::uint16_t area = 0;
    std::uint16_t type = 0;
    // Unlike a message, a header built from codes has version 0 unless one is given.
    std::uint16_t version = 0;

    data_header() = default;
    explicit data_header(const data& message);
    // A null pointer gives the all-zero header.
    explicit data_header(const std::shared_ptr<data>& message);
    explicit data_header(std::uint16_t type) : type(type) {}
    data_header(std::uint16_t type, std::uint16_t area) : area(area), type(type) {}
    data_header(std::uint16_t type, std::uint16_t area, std::uint16_t kind) : kind(kind), area(area), type(type) {}
    data_header(std::uint16_t type, std::uint16_t area, std::uint16_t kind, std::uint16_t version)
        : kind(kind), area(area), type(type), version(version)
    {
    }
    data_header(const data_header& other)
        : std::enable_shared_from_this<data_header>(), kind(other.kind), area(other.area), type(other.type),
          version(other.version)
    {
    }
    data_header& operator=(const data_header& other);

    // True when all four numbers are non-zero.
    bool valid() const { return kind != 0 && area != 0 && type != 0 && version != 0; }
    bool invalid() const { return !valid(); }
    void clear() { kind = area = type = version = 0; }

    bool is_kind(std::uint16_t value) const { return kind == value; }
    bool is_area(std::uint16_t value) const { return area == value; }
    bool is_type(std::uint16_t value) const { return type == value; }
    bool is_version(std::uint16_t value) const { return version == value; }

    void assign(const data& message);
    // Leaves the header unchanged for a null pointer.
    void assign(const std::shared_ptr<data>& message);

    // fixarray(4) [kind, area, type, version], each number in its shortest unsigned form.
    void msgpack_pack(message_packer& out) const;
    // Starts from all zeros; reads up to four numbers by position, ignores any further
    // elements. Throws msgpack's type_error for a non-array or an element that is not an
    // integer in [0, 65535].
    void msgpack_unpack(const message_object& object);
};

// "area_type_kind_version", each code by its name (nothing for a code without one), for
// example room_get_texts_request_1.
std::ostream& operator<<(std::ostream& out, const data_header& header);
// Writes nothing for a null pointer.
std::ostream& operator<<(std::ostream& out, const std::shared_ptr<data_header>& header);

} // namespace tav
