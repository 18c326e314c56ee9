// One channel as a client sees it, with its roles, rooms and users when a command fills
// them. Filled by the table readers or read from a body by one thread, then shared
// read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class role_data;
class room_data;
class user_data;

class channel_data final : public record_codec<channel_data>
{
public:
    static constexpr std::uint32_t bit_owner = 0x1;
    static constexpr std::uint32_t bit_muted = 0x2;  // the receiving user muted the channel
    static constexpr std::uint32_t bit_secret = 0x4; // visible only to its members

    // Entries may be null.
    std::vector<std::shared_ptr<role_data>> roles;
    std::vector<std::shared_ptr<room_data>> rooms;
    std::vector<std::shared_ptr<user_data>> users;
    std::string category;
    std::string description;
    std::string glyph;
    std::string image_hash;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    // The channel queries leave it 0.
    std::uint64_t last_read_id = 0;
    std::uint64_t owner_id = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t color = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint64_t modified = 0;
    std::uint32_t rank = 0;
    // The channel queries leave it 0.
    std::uint32_t unread = 0;

    // On the wire (never reorder): id, bits, then alphabetical, then category, rank and
    // color.
    static constexpr auto wire()
    {
        return fields<channel_data, data_object>(
            non_zero(&channel_data::id), &channel_data::bits, &channel_data::created, &channel_data::description,
            &channel_data::glyph, &channel_data::image_hash, &channel_data::image_height,
            &channel_data::image_size, &channel_data::image_width, &channel_data::last_read_id,
            &channel_data::modified, not_empty(&channel_data::name), &channel_data::owner_id, &channel_data::roles,
            &channel_data::rooms, &channel_data::unread, &channel_data::users, &channel_data::category,
            &channel_data::rank, &channel_data::color);
    }

    channel_data();
    ~channel_data() override;


    void set_category(std::string_view text) { category.assign(text); }
    void set_description(std::string_view text) { description.assign(text); }
    void set_glyph(std::string_view bytes) { glyph.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view text) { name.assign(text); }
    void add_role(const std::shared_ptr<role_data>& role) { roles.push_back(role); }
    void add_role(std::shared_ptr<role_data>&& role) { roles.push_back(std::move(role)); }
    void add_room(const std::shared_ptr<room_data>& room) { rooms.push_back(room); }
    void add_room(std::shared_ptr<room_data>&& room) { rooms.push_back(std::move(room)); }
    void add_user(const std::shared_ptr<user_data>& user) { users.push_back(user); }
    void add_user(std::shared_ptr<user_data>&& user) { users.push_back(std::move(user)); }
};

// Lists are not printed.
std::ostream& operator<<(std::ostream& out, const channel_data& channel);

} // namespace tav
