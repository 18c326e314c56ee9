// Renames a stored room file (mask bit 0) or moves it to another folder (bit 1), or both (type
// 2001). Flags bit 1 marks the name as ciphered. Declared in another order than it travels.
#pragma once

#include "message/room/room_file_request.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

class room_edit_file_request final : public message_codec<room_edit_file_request, room_file_request>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_file;

    // The new name, read under mask bit 0.
    std::string name;
    // The folder to move the file to, read under mask bit 1.
    std::uint64_t folder_id = 0;
    std::atomic<std::uint32_t> mask{0};

    static constexpr auto wire()
    {
        return fields<room_edit_file_request, room_file_request>(non_zero(&room_edit_file_request::mask),
                                                                 &room_edit_file_request::folder_id,
                                                                 &room_edit_file_request::name);
    }

    room_edit_file_request();

    void validate() override;

    bool has_name() const { return (mask.load() & (1u << 0)) != 0; }
    bool has_folder_id() const { return (mask.load() & (1u << 1)) != 0; }
    bool has_changes() const { return mask.load() != 0; }
    // Bit 1 of the flags marks the name as ciphered bytes, which are never trimmed.
    static constexpr std::uint32_t flag_ciphered = 0x2;
    bool plain_name() const { return !has_flag(flag_ciphered); }
};

} // namespace tav
