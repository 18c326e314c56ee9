#include "message/user/user_add_text_file_request.h"

#include "message/field_checks.h"
#include "message/room/room_name.h"
#include "message/wire_codec.h"

namespace tav {

user_add_text_file_request::user_add_text_file_request() : message_codec(message_type) {}

void user_add_text_file_request::validate()
{
    if (cipher_key.empty() || user_cipher_key.empty())
        trim_plain_name(name);
}

bool user_add_text_file_request::valid() const
{
    // The text and the attachment have no ids yet: the user rule only.
    return user_request::valid() && wire::own_fields_valid(*this) && upload_size >= size;
}

static_assert(wire_element_count<user_add_text_file_request> == 14, "the list holds the stated number of elements");

template class message_codec<user_add_text_file_request, user_text_file_request>;

} // namespace tav
