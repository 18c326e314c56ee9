/*
 * Gives an area code the lower-case word that opens a printed header.
 */
#include "message/data_area.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, data_area area)
{
    switch (area) {
    case data_area::none: return out << "none";
    case data_area::channel: return out << "channel";
    case data_area::control: return out << "control";
    case data_area::error: return out << "error";
    case data_area::note: return out << "note";
    case data_area::room: return out << "room";
    case data_area::server: return out << "server";
    case data_area::test: return out << "test";
    case data_area::user: return out << "user";
    case data_area::quantum: return out << "quantum";
    case data_area::fcm: return out << "fcm";
    }
    // A header can hold any 16-bit area and is cast without a check, so a code such as 11 ends up
    // here and the stream is returned with nothing added.
    return out;
}

} // namespace tav
