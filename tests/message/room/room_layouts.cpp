/*
 * Builds a fixed table that pairs room message types with the layout string expected for them, and
 * hands it out as a read-only view. Each row comes from the layout template, which gets the
 * message type as template argument and the string as function argument, and gives a wire_layout
 * whatever the type. A caller can therefore walk requests, responses and notifies in one loop
 * without knowing their classes. The headers are needed because the rows name the message types;
 * those without a header of their own name, such as room_get_request, are declared in one of the
 * others.
 */
#include "message/room/room_add_file_notify.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_folder_notify.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_audio_data_response.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_audio_response.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_file_data_response.h"
#include "message/room/room_get_file_image_response.h"
#include "message/room/room_get_file_response.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_folders_response.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_files_response.h"
#include "message/room/room_get_folder_image_response.h"
#include "message/room/room_get_folder_response.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_get_folders_response.h"
#include "message/room/room_get_image_response.h"
#include "message/room/room_get_response.h"
#include "message/room/room_get_text_file_audio_data_response.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_audio_response.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_text_file_data_response.h"
#include "message/room/room_get_text_file_image_response.h"
#include "message/room/room_get_text_file_response.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_folders_response.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_files_response.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_folders_response.h"
#include "message/room/room_search_texts_request.h"
#include "message/room/room_search_texts_response.h"
#include "../wire_layout.h"

namespace tav::test {

// Gives a view of the rows, not a copy: the span is a pointer and a length, cheap to pass by
// value, and it owns nothing. The elements are const, so a caller can read the table but not
// change it for the next one. Calling it again gives a view of the same rows.
std::span<const wire_layout> room_layouts()
{
    // Static, so the rows are built once, on the first call, and live until the program ends. The
    // array has no stated size; it follows from the rows. A new message needs its header above and
    // a row here. A misspelled type does not compile, but a type without a row goes unnoticed by
    // the compiler. Types may share a string: room_get_files_response and
    // room_search_files_response have the same one, as do room_add_response and room_add_notify.
    // When a string changes for one of them, look at the rows that share it as well.
    static const wire_layout rows[] = {
        layout<room_add_request>("986f9e6c10913340"),
        layout<room_add_response>("ae5906b3e56a6ad4"),
        layout<room_add_notify>("ae5906b3e56a6ad4"),
        layout<room_add_file_request>("f00ff9a736fafeff"),
        layout<room_add_file_response>("9ff5c92d5103e284"),
        layout<room_add_file_notify>("9ff5c92d5103e284"),
        layout<room_add_folder_request>("c1668e47108b8016"),
        layout<room_add_folder_response>("a79fc61464e96975"),
        layout<room_add_folder_notify>("9ff5c92d5103e284"),
        layout<room_add_text_request>("8285453006a0b8d7"),
        layout<room_add_text_response>("a79fc61464e96975"),
        layout<room_add_text_notify>("a79fc61464e96975"),
        layout<room_add_text_file_request>("8bb620462bf09d3a"),
        layout<room_add_text_file_response>("8b9a5e950841fead"),
        layout<room_add_voip_user_request>("5f94db89aa392035"),
        layout<room_add_voip_user_response>("2e67062da85425c1"),
        layout<room_add_voip_user_notify>("a79fc61464e96975"),
        layout<room_add_voip_user_data_request>("4c0ad38389ec81b7"),
        layout<room_edit_request>("cefa340bf40590c0"),
        layout<room_edit_response>("ae5906b3e56a6ad4"),
        layout<room_edit_notify>("ae5906b3e56a6ad4"),
        layout<room_edit_file_request>("7cdaa03fd2b79127"),
        layout<room_edit_file_response>("a79fc61464e96975"),
        layout<room_edit_file_notify>("a79fc61464e96975"),
        layout<room_edit_folder_request>("a03a90e33983e3ca"),
        layout<room_edit_folder_response>("a79fc61464e96975"),
        layout<room_edit_folder_notify>("a79fc61464e96975"),
        layout<room_edit_state_request>("22e8b99a8dc2b2ec"),
        layout<room_edit_state_response>("ae5906b3e56a6ad4"),
        layout<room_edit_text_request>("8f6794b658706019"),
        layout<room_edit_text_response>("a79fc61464e96975"),
        layout<room_edit_text_notify>("a79fc61464e96975"),
        layout<room_remove_request>("920087f92c33caad"),
        layout<room_remove_response>("ae5906b3e56a6ad4"),
        layout<room_remove_notify>("ae5906b3e56a6ad4"),
        layout<room_remove_file_request>("5f94db89aa392035"),
        layout<room_remove_file_response>("a79fc61464e96975"),
        layout<room_remove_file_notify>("a79fc61464e96975"),
        layout<room_remove_folder_request>("5f94db89aa392035"),
        layout<room_remove_folder_response>("a79fc61464e96975"),
        layout<room_remove_folder_notify>("a79fc61464e96975"),
        layout<room_remove_text_request>("5f94db89aa392035"),
        layout<room_remove_text_response>("a79fc61464e96975"),
        layout<room_remove_text_notify>("a79fc61464e96975"),
        layout<room_remove_text_file_request>("c6a94f91d7f893a6"),
        layout<room_remove_text_file_response>("5ac2a6a4d2c0f273"),
        layout<room_remove_voip_user_request>("5f94db89aa392035"),
        layout<room_remove_voip_user_response>("a79fc61464e96975"),
        layout<room_remove_voip_user_notify>("a79fc61464e96975"),
        layout<room_get_request>("920087f92c33caad"),
        layout<room_get_response>("db6a3176818231b2"),
        layout<room_get_file_request>("5f94db89aa392035"),
        layout<room_get_file_response>("7f548d7482e207c1"),
        layout<room_get_file_data_request>("42bf2db3165800f6"),
        layout<room_get_file_data_response>("9ff5c92d5103e284"),
        layout<room_get_file_image_request>("5f94db89aa392035"),
        layout<room_get_file_image_response>("7a32b11dd1557a53"),
        layout<room_get_files_request>("22e8b99a8dc2b2ec"),
        layout<room_get_files_response>("7001efa8c7b7b045"),
        layout<room_get_folder_request>("5f94db89aa392035"),
        layout<room_get_folder_response>("5dcf9f4e7675e56d"),
        layout<room_get_folders_request>("22e8b99a8dc2b2ec"),
        layout<room_get_folders_response>("2c9e70ea5895eaa6"),
        layout<room_get_image_request>("920087f92c33caad"),
        layout<room_get_image_response>("4c99d8f48cc6d553"),
        layout<room_get_text_request>("5f94db89aa392035"),
        layout<room_get_text_response>("612624d6f6177741"),
        layout<room_get_text_file_data_request>("ca9ff33e3a77bfe9"),
        layout<room_get_text_file_data_response>("8b9a5e950841fead"),
        layout<room_get_text_file_image_request>("c6a94f91d7f893a6"),
        layout<room_get_text_file_image_response>("8b913cb0c5766e4e"),
        layout<room_get_texts_request>("22e8b99a8dc2b2ec"),
        layout<room_get_texts_response>("72473e457d3ccb05"),
        layout<room_get_folder_image_request>("5f94db89aa392035"),
        layout<room_get_folder_image_response>("7a32b11dd1557a53"),
        layout<room_get_text_file_request>("c6a94f91d7f893a6"),
        layout<room_get_text_file_response>("4ddc360edefb48a7"),
        layout<room_get_files_folders_request>("73caf7d18143beb0"),
        layout<room_get_files_folders_response>("daf1023372d816a9"),
        layout<room_get_voip_users_request>("920087f92c33caad"),
        layout<room_get_voip_users_response>("8bf4d7a5a342fa63"),
        layout<room_get_file_audio_request>("8076dc6fd7fdd6c1"),
        layout<room_get_file_audio_response>("3e449dac4935a790"),
        layout<room_get_file_audio_data_response>("ad694216e4797d39"),
        layout<room_get_text_file_audio_request>("d7fb900c8a603dd6"),
        layout<room_get_text_file_audio_response>("1370457fa6346135"),
        layout<room_get_text_file_audio_data_response>("c1913602a6e06c98"),
        layout<room_search_files_request>("5903437d817babcf"),
        layout<room_search_files_response>("7001efa8c7b7b045"),
        layout<room_search_folders_request>("5903437d817babcf"),
        layout<room_search_folders_response>("2c9e70ea5895eaa6"),
        layout<room_search_texts_request>("5903437d817babcf"),
        layout<room_search_texts_response>("72473e457d3ccb05"),
        layout<room_search_files_folders_request>("5903437d817babcf"),
        layout<room_search_files_folders_response>("daf1023372d816a9"),
        layout<room_mute_voip_user_request>("73caf7d18143beb0"),
        layout<room_mute_voip_user_response>("ae5906b3e56a6ad4"),
    };
    // The array converts to a span and passes its length along, so there is no separate count to
    // keep in step with the rows. The view stays valid after the return only because the array is
    // static; with an ordinary local array it would point at rows that no longer exist.
    return rows;
}

} // namespace tav::test
