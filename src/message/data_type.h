// Message types: the third number of every frame header. Codes come in blocks of a
// thousand by verb, and one code means the same operation in every area. These values are
// on the wire and must never be renumbered. 3010 has no name: the server area uses it for
// removing one attachment of a server text, and it prints as nothing.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace tav {

enum class data_type : std::uint16_t
{
    none = 0,
    join = 1,
    leave = 2,
    ping = 3,
    random = 4,
    update = 5,
    add = 1000,
    add_blacklist = 1001,
    add_room_text_fcm_notify = 1002,
    add_token = 1003,
    add_file = 1004,
    add_note = 1005,
    add_folder = 1006,
    add_role = 1007,
    add_text = 1008,
    add_text_file = 1009,
    add_user = 1012,
    add_whitelist = 1013,
    add_room = 1014,
    add_chat_text_fcm_notify = 1015,
    add_voip_user = 1016,
    add_voip_user_data = 1017,
    edit = 2000,
    edit_file = 2001,
    edit_folder = 2002,
    edit_image = 2003,
    edit_role = 2004,
    edit_state = 2005,
    edit_text = 2006,
    edit_room = 2007,
    edit_note = 2008,
    remove = 3000,
    remove_blacklist = 3001,
    remove_file = 3002,
    remove_folder = 3003,
    remove_role = 3004,
    remove_text = 3005,
    remove_texts = 3006,
    remove_user = 3007,
    remove_whitelist = 3008,
    remove_room = 3009,
    remove_voip_user = 3011,
    remove_note = 3012,
    get = 4000,
    get_blacklist = 4001,
    get_channels = 4002,
    get_chats = 4003,
    get_file = 4004,
    get_file_data = 4005,
    get_file_image = 4006,
    get_files = 4007,
    get_folder = 4008,
    get_folder_data = 4009,
    get_folders = 4010,
    get_image = 4011,
    get_notifies = 4012,
    get_role = 4013,
    get_role_users = 4014,
    get_roles = 4015,
    get_text = 4016,
    get_text_file_data = 4017,
    get_text_file_image = 4018,
    get_texts = 4019,
    get_users = 4020,
    get_whitelist = 4021,
    get_room = 4022,
    get_rooms = 4023,
    get_folder_image = 4024,
    get_text_file = 4025,
    get_files_folders = 4026,
    get_voip_users = 4027,
    get_note = 4028,
    get_notes = 4029,
    get_file_audio = 4030,
    get_file_audio_data = 4031,
    get_text_file_audio = 4032,
    get_text_file_audio_data = 4033,
    search = 5000,
    search_files = 5001,
    search_folders = 5002,
    search_texts = 5003,
    search_users = 5004,
    search_files_folders = 5005,
    mute_voip_user = 9000,
};

// Writes the type's name ("get_texts"); nothing for a code without one.
// The number a header carries for the type.
constexpr std::uint16_t code(data_type value)
{
    return static_cast<std::uint16_t>(value);
}

std::ostream& operator<<(std::ostream& out, data_type type);

} // namespace tav
