// One room's row as loaded when the room map first met it: identity, owner, channel, name,
// description, image and state. Written by load before its room entity enters the room map
// (and by clear); afterwards only read, from any thread, without a lock. Nothing throws but
// allocation.
#pragma once

#include "core/component.h"

#include <cstdint>
#include <string>

namespace tav {

class room_data;

class room_component : public component
{
public:
    using component::component;

    // The room's own columns, as the room table reads them.
    void load(const room_data& room);

    void clear() override;
    // A room was loaded: the id is not 0.
    bool valid() const override { return id != 0; }

    std::string description;
    std::string image_hash; // hash of the stored image file
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t channel_id = 0;
    std::uint64_t created = 0;  // milliseconds since the Unix epoch
    std::uint64_t modified = 0; // milliseconds since the Unix epoch
    std::uint64_t owner_id = 0;
    std::uint64_t social_id = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint8_t status = 0;
    std::uint8_t type = 0;
};

} // namespace tav
