/*
 * Builds the message from a string view and prints it to a stream.
 */
#include "core/exception.h"

#include <ostream>
#include <stdexcept>

namespace tav {

exception::exception(std::string_view message)
{
    // A default view, null with length 0, passes and gives an empty message.
    if (message.data() == nullptr && !message.empty())
        throw std::logic_error("basic_string: construction from null is not valid");
    message_.assign(message.data() ? message : std::string_view{});
}

std::ostream& operator<<(std::ostream& out, const exception& e)
{
    return out << e.get() << '\n';
}

} // namespace tav
