/*
 * Gives a message type its printed name, which is the second part of a printed header and the one
 * detail in the factory's log line about an unknown area. The switch has one case for each
 * enumerator in data_type.h, in rising numeric order. Each string repeats the enumerator's
 * spelling, so a name seen in a log can be searched for in the code.
 */
#include "message/data_type.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, data_type type)
{
    // There is no default case, so a compiler that checks enum switches can warn when a new
    // enumerator has no name here. Two enumerators given the same number would produce equal case
    // labels, which do not compile, so a reused code shows up at build time.
    switch (type) {
    // A default-constructed header has type 0 and takes this case; it prints as none_none_none_0.
    case data_type::none: return out << "none";
    case data_type::join: return out << "join";
    case data_type::leave: return out << "leave";
    case data_type::ping: return out << "ping";
    case data_type::random: return out << "random";
    case data_type::update: return out << "update";
    case data_type::add: return out << "add";
    case data_type::add_blacklist: return out << "add_blacklist";
    case data_type::add_room_text_fcm_notify: return out << "add_room_text_fcm_notify";
    case data_type::add_token: return out << "add_token";
    case data_type::add_file: return out << "add_file";
    case data_type::add_note: return out << "add_note";
    case data_type::add_folder: return out << "add_folder";
    case data_type::add_role: return out << "add_role";
    case data_type::add_text: return out << "add_text";
    case data_type::add_text_file: return out << "add_text_file";
    // The codes go from 1009 to 1012 here. 1010 and 1011 have no enumerator, so they print
    // nothing.
    case data_type::add_user: return out << "add_user";
    case data_type::add_whitelist: return out << "add_whitelist";
    case data_type::add_room: return out << "add_room";
    case data_type::add_chat_text_fcm_notify: return out << "add_chat_text_fcm_notify";
    case data_type::add_voip_user: return out << "add_voip_user";
    case data_type::add_voip_user_data: return out << "add_voip_user_data";
    case data_type::edit: return out << "edit";
    case data_type::edit_file: return out << "edit_file";
    case data_type::edit_folder: return out << "edit_folder";
    case data_type::edit_image: return out << "edit_image";
    case data_type::edit_role: return out << "edit_role";
    case data_type::edit_state: return out << "edit_state";
    case data_type::edit_text: return out << "edit_text";
    case data_type::edit_room: return out << "edit_room";
    case data_type::edit_note: return out << "edit_note";
    case data_type::remove: return out << "remove";
    case data_type::remove_blacklist: return out << "remove_blacklist";
    case data_type::remove_file: return out << "remove_file";
    case data_type::remove_folder: return out << "remove_folder";
    case data_type::remove_role: return out << "remove_role";
    // This name and the next differ by one letter but are separate operations, 3005 and 3006; the
    // same pattern returns with get_file and get_files, and with get_role and get_roles.
    case data_type::remove_text: return out << "remove_text";
    case data_type::remove_texts: return out << "remove_texts";
    case data_type::remove_user: return out << "remove_user";
    case data_type::remove_whitelist: return out << "remove_whitelist";
    case data_type::remove_room: return out << "remove_room";
    // The unnamed 3010 falls between remove_room (3009) and this case (3011), so a header carrying
    // it prints two underscores in a row: area 6, kind 1 and version 1 give server__request_1.
    case data_type::remove_voip_user: return out << "remove_voip_user";
    case data_type::remove_note: return out << "remove_note";
    case data_type::get: return out << "get";
    case data_type::get_blacklist: return out << "get_blacklist";
    case data_type::get_channels: return out << "get_channels";
    case data_type::get_chats: return out << "get_chats";
    case data_type::get_file: return out << "get_file";
    case data_type::get_file_data: return out << "get_file_data";
    case data_type::get_file_image: return out << "get_file_image";
    case data_type::get_files: return out << "get_files";
    case data_type::get_folder: return out << "get_folder";
    case data_type::get_folder_data: return out << "get_folder_data";
    case data_type::get_folders: return out << "get_folders";
    case data_type::get_image: return out << "get_image";
    case data_type::get_notifies: return out << "get_notifies";
    case data_type::get_role: return out << "get_role";
    case data_type::get_role_users: return out << "get_role_users";
    case data_type::get_roles: return out << "get_roles";
    case data_type::get_text: return out << "get_text";
    case data_type::get_text_file_data: return out << "get_text_file_data";
    case data_type::get_text_file_image: return out << "get_text_file_image";
    // Names contain the underscore that also separates the parts of a printed header. In
    // room_get_texts_request_1 the type is get_texts, so splitting that text at each underscore
    // does not give back the four parts.
    case data_type::get_texts: return out << "get_texts";
    case data_type::get_users: return out << "get_users";
    case data_type::get_whitelist: return out << "get_whitelist";
    case data_type::get_room: return out << "get_room";
    case data_type::get_rooms: return out << "get_rooms";
    // From get_room (4022) on, the get names no longer run alphabetically: this one is 4024, while
    // get_folder is 4008. The order follows the fixed wire numbers, so a new type goes where its
    // number puts it, not beside similar names.
    case data_type::get_folder_image: return out << "get_folder_image";
    case data_type::get_text_file: return out << "get_text_file";
    case data_type::get_files_folders: return out << "get_files_folders";
    case data_type::get_voip_users: return out << "get_voip_users";
    case data_type::get_note: return out << "get_note";
    case data_type::get_notes: return out << "get_notes";
    case data_type::get_file_audio: return out << "get_file_audio";
    case data_type::get_file_audio_data: return out << "get_file_audio_data";
    case data_type::get_text_file_audio: return out << "get_text_file_audio";
    case data_type::get_text_file_audio_data: return out << "get_text_file_audio_data";
    case data_type::search: return out << "search";
    case data_type::search_files: return out << "search_files";
    case data_type::search_folders: return out << "search_folders";
    case data_type::search_texts: return out << "search_texts";
    case data_type::search_users: return out << "search_users";
    case data_type::search_files_folders: return out << "search_files_folders";
    case data_type::mute_voip_user: return out << "mute_voip_user";
    }
    // Reached by a number without an enumerator, such as 1010 or 6000. The cast from a header's
    // 16-bit type accepts any value, so this is an ordinary path for received input, and it adds
    // no text and raises no error.
    return out;
}

} // namespace tav
