// Adds a role (type 1007); flags bit 1 makes it visible to every user. The timestamp is the
// creation nonce. Valid with any `role_id` (a non-zero one is answered without creating
// anything) as long as the name is not empty.
#pragma once

#include "message/server/server_role_request.h"

#include <cstdint>
#include <string>

namespace tav {

class server_add_role_request final : public message_codec<server_add_role_request, server_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::add_role;
    // Flags bit 1: the role is listed to every user. On the wire: never renumber.
    static constexpr std::uint32_t flag_visible = 0x2;

    // Stored and returned unchanged.
    std::uint32_t color = 0;
    // Unique among roles, compared without regard to case.
    std::string name;
    std::uint64_t permissions = 0;
    // The user listings show each user's role of lowest rank.
    std::uint32_t rank = 0;
    // Limits, 0 for none: bytes per attachment in quantum conversations,
    std::uint64_t attachment_size = 0;
    // in direct messages, groups and SE rooms,
    std::uint64_t private_attachment_size = 0;
    // in private and public rooms;
    std::uint64_t public_attachment_size = 0;
    // attachments per text;
    std::uint32_t attachments = 0;
    // bytes per uploaded file;
    std::uint64_t file_size = 0;
    // bytes per text.
    std::uint32_t message_size = 0;

    static constexpr auto wire()
    {
        using r = server_add_role_request;
        return fields<r, server_role_request>(
            &r::color, not_empty(&r::name), &r::permissions, &r::rank, &r::attachment_size,
            &r::private_attachment_size, &r::public_attachment_size, &r::attachments, &r::file_size,
            &r::message_size);
    }

    server_add_role_request();

    bool valid() const override;

    bool visible() const { return has_flag(flag_visible); }
};

} // namespace tav
