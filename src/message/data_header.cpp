/*
 * Copies, packs, unpacks and prints the four numbers that identify a message. Packing and
 * unpacking agree only by position, so the two must change together.
 */
#include "message/data_header.h"

#include "message/data.h"
#include "message/data_area.h"
#include "message/data_kind.h"
#include "message/data_type.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

data_header::data_header(const data& message)
{
    assign(message);
}

data_header::data_header(const std::shared_ptr<data>& message)
{
    // The fields already hold their zero defaults, so a null message, which assign ignores, leaves
    // them all 0.
    assign(message);
}

data_header& data_header::operator=(const data_header& other)
{
    kind = other.kind;
    area = other.area;
    type = other.type;
    version = other.version;
    return *this;
}

void data_header::assign(const data& message)
{
    kind = message.kind;
    area = message.area;
    type = message.type;
    version = message.version;
}

void data_header::assign(const std::shared_ptr<data>& message)
{
    if (message)
        assign(*message);
}

void data_header::msgpack_pack(message_packer& out) const
{
    // The count must equal the writes below; otherwise a reader would take the wrong objects as
    // header and body.
    out.pack_array(4);
    wire::write(out, kind);
    wire::write(out, area);
    wire::write(out, type);
    wire::write(out, version);
}

void data_header::msgpack_unpack(const message_object& object)
{
    // Clearing first keeps old values out when the array is short: [1, 5] gives kind 1, area 5,
    // type 0 and version 0.
    clear();
    const auto& array = wire::as_array(object.get());
    std::uint16_t* targets[] = {&kind, &area, &type, &version};
    // The limit of 4 keeps a longer array from indexing past targets.
    for (std::uint32_t i = 0; i < array.size && i < 4; ++i)
        wire::read(array.ptr[i], *targets[i]);
}

std::ostream& operator<<(std::ostream& out, const data_header& header)
{
    return out << data_area{header.area} << '_' << data_type{header.type} << '_' << data_kind{header.kind} << '_'
               << header.version;
}

std::ostream& operator<<(std::ostream& out, const std::shared_ptr<data_header>& header)
{
    if (header)
        out << *header;
    return out;
}

} // namespace tav
