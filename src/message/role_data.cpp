/*
 * Prints a role as a block of labelled lines for logs and instantiates the role's codec, whose
 * valid() follows the wire list: a non-zero id and a name that is not empty.
 */
#include "message/role_data.h"

#include "message/record_text.h"
#include "message/wire_codec.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const role_data& role)
{
    // One load serves all the lines below, so the admin, owner and visible flags agree with the
    // raw number even if another thread changes the bits meanwhile. With bits 6 and default stream
    // flags, admin prints 0, owner 1 and visible 1.
    const std::uint32_t bits = role.bits.load();
    return out << "[role_data]\n"
               << "id: " << role.id << '\n'
               << "attachment_size: " << role.attachment_size << '\n'
               << "private_attachment_size: " << role.private_attachment_size << '\n'
               << "public_attachment_size: " << role.public_attachment_size << '\n'
               << "admin: " << bool(bits & role_data::bit_admin) << '\n'
               << "attachments: " << role.attachments << '\n'
               << "bits: " << bits << '\n'
               << "color: " << record_text::hex_le(role.color) << '\n'
               << "created: " << role.created << '\n'
               << "file_size: " << role.file_size << '\n'
               << "message_size: " << role.message_size << '\n'
               << "modified: " << role.modified << '\n'
               << "name: " << role.name << '\n'
               << "owner: " << bool(bits & role_data::bit_owner) << '\n'
               << "owner_id: " << role.owner_id << '\n'
               << "permissions: " << role.permissions << '\n'
               << "rank: " << role.rank << '\n'
               << "visible: " << bool(bits & role_data::bit_visible) << '\n';
}

template class record_codec<role_data>;
// Fifteen listed fields plus one for the base level.
static_assert(wire_element_count<role_data> == 16, "the list holds the stated number of elements");

} // namespace tav
