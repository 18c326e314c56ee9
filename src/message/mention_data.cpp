/*
 * Prints a mention and compiles its codec.
 */
#include "message/mention_data.h"

#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const mention_data& mention)
{
    return out << "[mention_data]\n"
               << "position: " << mention.position << '\n'
               << "user_id: " << mention.user_id << '\n';
}

template class record_codec<mention_data>;
// Three counts the base's empty array: position 5 and user 9 pack as [[], 5, 9].
static_assert(wire_element_count<mention_data> == 3, "the list holds the stated number of elements");

} // namespace tav
