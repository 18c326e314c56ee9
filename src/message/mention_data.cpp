#include "message/mention_data.h"

#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::uint64_t mention_data::packed_size() const
{
    return wire::part_bound(*this);
}

std::ostream& operator<<(std::ostream& out, const mention_data& mention)
{
    return out << "[mention_data]\n"
               << "position: " << mention.position << '\n'
               << "user_id: " << mention.user_id << '\n';
}

} // namespace tav
