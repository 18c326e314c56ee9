#include "message/message_route.h"

#include "message/data.h"
#include "message/data_header.h"
#include "message/data_type.h"
#include "message/wire_codec.h"

#include <sstream>
#include <stdexcept>

namespace tav {

namespace {

bool serves(std::uint16_t kind, area_kinds kinds)
{
    switch (kind) {
    case 1:
    case 2: return true;
    case 3: return kinds == area_kinds::all;
    default: return false;
    }
}

} // namespace

std::shared_ptr<data> make_area_message(const data_header& header, const message_object& body,
                                        std::span<const message_route> routes, area_kinds kinds)
{
    // Silent: the receive path logs the frame it could not use once, with its peer, and a
    // line per frame here would let any client write to the log at will.
    if (!serves(header.kind, kinds))
        return nullptr;
    for (const auto& row : routes) {
        if (row.kind != header.kind || row.type != header.type)
            continue;
        if (body.is_nil())
            return nullptr;
        auto message = row.make();
        message->unpack_body(body);
        return message;
    }
    std::ostringstream text;
    text << "Invalid: " << header;
    throw std::runtime_error(text.str());
}

} // namespace tav
