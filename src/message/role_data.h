// One role of the server: its permission bits, its limits and how it is shown. Travels
// alone, in lists, and inside channel and user records. Filled by the table readers or read
// from a body by one thread, then shared read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class role_data final : public record_codec<role_data>
{
public:
    static constexpr std::uint32_t bit_builtin = 0x1; // the built-in role with id 1
    static constexpr std::uint32_t bit_owner = 0x2;   // the asking user created the role
    static constexpr std::uint32_t bit_visible = 0x4; // shown to users
    static constexpr std::uint32_t bit_admin = 0x8;

    std::string name;
    std::uint64_t id = 0;
    // Attachment size limit in quantum conversations.
    std::uint64_t attachment_size = 0;
    std::uint64_t created = 0;
    // Attachment size limit in direct messages and groups.
    std::uint64_t private_attachment_size = 0;
    // Attachment size limit in private and public rooms.
    std::uint64_t public_attachment_size = 0;
    std::uint64_t file_size = 0;
    std::uint64_t modified = 0;
    // The user who created the role.
    std::uint64_t owner_id = 0;
    // The role's `permissions` bits, carried unchanged.
    std::uint64_t permissions = 0;
    std::atomic<std::uint32_t> bits{0};
    // Limit on the number of attachments.
    std::uint32_t attachments = 0;
    std::uint32_t color = 0;
    std::uint32_t message_size = 0;
    std::uint32_t rank = 0;

    // On the wire (never reorder): id, bits, six fields alphabetically, then owner_id and
    // the limits.
    static constexpr auto wire()
    {
        return fields<role_data, data_object>(
            non_zero(&role_data::id), &role_data::bits, &role_data::color, &role_data::created, &role_data::modified,
            not_empty(&role_data::name), &role_data::permissions, &role_data::rank, &role_data::owner_id,
            &role_data::attachment_size, &role_data::private_attachment_size, &role_data::public_attachment_size,
            &role_data::attachments, &role_data::file_size, &role_data::message_size);
    }

    bool hidden() const { return (bits.load() & bit_visible) == 0; }

    void set_name(std::string_view text) { name.assign(text); }
    // A null pointer empties the name.
    void set_name(const char* text) { name.assign(text ? text : ""); }
};

// Bit 0 is not printed on its own.
std::ostream& operator<<(std::ostream& out, const role_data& role);

} // namespace tav
