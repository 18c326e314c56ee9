/*
 * Gives a message kind the word printed between type and version in a header's text form.
 */
#include "message/data_kind.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, data_kind kind)
{
    switch (kind) {
    case data_kind::none: return out << "none";
    case data_kind::request: return out << "request";
    case data_kind::response: return out << "response";
    case data_kind::notify: return out << "notify";
    }
    // A code above 3 writes nothing.
    return out;
}

} // namespace tav
