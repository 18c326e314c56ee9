#include "message/room/room_name.h"

#include <string_view>

namespace tav {

void trim_plain_name(std::string& name)
{
    // The C locale's white space, spelled out: the server's locale must not change what a
    // stored name looks like.
    constexpr std::string_view blanks = " \t\n\v\f\r";
    const auto last = name.find_last_not_of(blanks);
    if (last == std::string::npos) {
        name.clear();
        return;
    }
    name.erase(last + 1);
    name.erase(0, name.find_first_not_of(blanks));
}

} // namespace tav
