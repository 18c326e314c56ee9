#include "message/user/user_request.h"

#include "message/wire_codec.h"

namespace tav {

user_request::user_request(data_type type) : message_codec(type, message_area) {}

bool user_request::valid() const
{
    // Either name suffices, so neither carries a rule of its own.
    return message_codec::valid() && (user_id != 0 || !user_hash.empty());
}

template class message_codec<user_request, data_request>;

} // namespace tav
