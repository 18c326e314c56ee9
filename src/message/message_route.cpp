/*
 * Turns a received header and body into a message by a linear search of the area's table, refusing
 * in a fixed order: first the kind, then a missing row, then a nil body.
 */
#include "message/message_route.h"

#include "core/log.h"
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
    // Kind 3 passes only with `area_kinds::all`; 0, or 4 and above, is refused for every area.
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
    if (!serves(header.kind, kinds)) {
        // A peer can send such frames at will: their lines are bounded.
        if (log_admit(log_level::error, "Frames of a kind the area does not serve")) {
            std::ostringstream text;
            text << "Missing " << data_type{header.type};
            log_message(log_level::error, text.str());
        }
        return nullptr;
    }
    for (const auto& row : routes) {
        if (row.kind != header.kind || row.type != header.type)
            continue;
        // Tested only after a row matched, so a nil body under an unknown type still throws.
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
