// Changes a role (type 2004): `mask` names the values written, flags bit 1 the visible state.
// Not valid without a role or a mask bit.
#pragma once

#include "message/server/server_role_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class server_edit_role_request final : public message_codec<server_edit_role_request, server_role_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_role;
    // Flags bit 1: the new visible state, read when `has_visible()`. On the wire: never renumber.
    static constexpr std::uint32_t flag_visible = 0x2;

    // Bits of `mask`: which values are written. On the wire: never renumber. Bits 7 and 8 run
    // against the wire order of their fields.
    static constexpr std::uint32_t mask_color = 1u << 0;
    static constexpr std::uint32_t mask_name = 1u << 1;
    static constexpr std::uint32_t mask_permissions = 1u << 2;
    static constexpr std::uint32_t mask_rank = 1u << 3;
    static constexpr std::uint32_t mask_attachment_size = 1u << 4;
    static constexpr std::uint32_t mask_private_attachment_size = 1u << 5;
    static constexpr std::uint32_t mask_public_attachment_size = 1u << 6;
    static constexpr std::uint32_t mask_file_size = 1u << 7;
    static constexpr std::uint32_t mask_attachments = 1u << 8;
    static constexpr std::uint32_t mask_message_size = 1u << 9;
    static constexpr std::uint32_t mask_visible = 1u << 10;

    std::atomic<std::uint32_t> mask{0};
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
        using r = server_edit_role_request;
        return fields<r, server_role_request>(
            non_zero(&r::mask), &r::color, &r::name, &r::permissions, &r::rank, &r::attachment_size,
            &r::private_attachment_size, &r::public_attachment_size, &r::attachments, &r::file_size,
            &r::message_size);
    }

    server_edit_role_request();

    bool has(std::uint32_t bit) const { return (mask.load() & bit) != 0; }
    bool has_color() const { return has(mask_color); }
    bool has_name() const { return has(mask_name); }
    bool has_permissions() const { return has(mask_permissions); }
    bool has_rank() const { return has(mask_rank); }
    bool has_attachment_size() const { return has(mask_attachment_size); }
    bool has_private_attachment_size() const { return has(mask_private_attachment_size); }
    bool has_public_attachment_size() const { return has(mask_public_attachment_size); }
    bool has_file_size() const { return has(mask_file_size); }
    bool has_attachments() const { return has(mask_attachments); }
    bool has_message_size() const { return has(mask_message_size); }
    bool has_visible() const { return has(mask_visible); }
    bool visible() const { return has_flag(flag_visible); }
};

} // namespace tav
