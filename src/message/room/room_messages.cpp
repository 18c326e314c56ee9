/*
 * Turns the header and body of a received room message into an object of the class that matches
 * its kind and type. One table, fixed at compile time, lists the classes; make_room_message looks
 * messages up in it after a version check on uploads, and room_routes hands out a read-only view
 * of the same rows, so the two cannot disagree about what the area contains. No state changes
 * between calls, so they may come in any order. A new message class needs its header included here
 * and a row of its own in the table.
 */
#include "message/room/room_messages.h"

#include "message/data_header.h"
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

namespace tav {

namespace {

// One `route<class>()` per message class of the area, by type and then kind; a (kind, type)
// without a row is answered as unknown. Types 4031 and 4033 are responses only: the data of an
// audio stream answers the requests of 4030 and 4032. Type 3010 is read though no command
// serves it.
constexpr message_route routes[] = {
    route<room_add_request>(),
    route<room_add_response>(),
    route<room_add_notify>(),
    route<room_add_file_request>(),
    route<room_add_file_response>(),
    route<room_add_file_notify>(),
    route<room_add_folder_request>(),
    route<room_add_folder_response>(),
    route<room_add_folder_notify>(),
    route<room_add_text_request>(),
    route<room_add_text_response>(),
    route<room_add_text_notify>(),
    route<room_add_text_file_request>(),
    route<room_add_text_file_response>(),
    route<room_add_voip_user_request>(),
    route<room_add_voip_user_response>(),
    route<room_add_voip_user_notify>(),
    route<room_add_voip_user_data_request>(),
    route<room_edit_request>(),
    route<room_edit_response>(),
    route<room_edit_notify>(),
    route<room_edit_file_request>(),
    route<room_edit_file_response>(),
    route<room_edit_file_notify>(),
    route<room_edit_folder_request>(),
    route<room_edit_folder_response>(),
    route<room_edit_folder_notify>(),
    route<room_edit_state_request>(),
    route<room_edit_state_response>(),
    route<room_edit_text_request>(),
    route<room_edit_text_response>(),
    route<room_edit_text_notify>(),
    route<room_remove_request>(),
    route<room_remove_response>(),
    route<room_remove_notify>(),
    route<room_remove_file_request>(),
    route<room_remove_file_response>(),
    route<room_remove_file_notify>(),
    route<room_remove_folder_request>(),
    route<room_remove_folder_response>(),
    route<room_remove_folder_notify>(),
    route<room_remove_text_request>(),
    route<room_remove_text_response>(),
    route<room_remove_text_notify>(),
    route<room_remove_text_file_request>(),
    route<room_remove_text_file_response>(),
    route<room_remove_voip_user_request>(),
    route<room_remove_voip_user_response>(),
    route<room_remove_voip_user_notify>(),
    route<room_get_request>(),
    route<room_get_response>(),
    route<room_get_file_request>(),
    route<room_get_file_response>(),
    route<room_get_file_data_request>(),
    route<room_get_file_data_response>(),
    route<room_get_file_image_request>(),
    route<room_get_file_image_response>(),
    route<room_get_files_request>(),
    route<room_get_files_response>(),
    route<room_get_folder_request>(),
    route<room_get_folder_response>(),
    route<room_get_folders_request>(),
    route<room_get_folders_response>(),
    route<room_get_image_request>(),
    route<room_get_image_response>(),
    route<room_get_text_request>(),
    route<room_get_text_response>(),
    route<room_get_text_file_data_request>(),
    route<room_get_text_file_data_response>(),
    route<room_get_text_file_image_request>(),
    route<room_get_text_file_image_response>(),
    route<room_get_texts_request>(),
    route<room_get_texts_response>(),
    route<room_get_folder_image_request>(),
    route<room_get_folder_image_response>(),
    route<room_get_text_file_request>(),
    route<room_get_text_file_response>(),
    route<room_get_files_folders_request>(),
    route<room_get_files_folders_response>(),
    route<room_get_voip_users_request>(),
    route<room_get_voip_users_response>(),
    route<room_get_file_audio_request>(),
    route<room_get_file_audio_response>(),
    route<room_get_file_audio_data_response>(),
    route<room_get_text_file_audio_request>(),
    route<room_get_text_file_audio_response>(),
    route<room_get_text_file_audio_data_response>(),
    route<room_search_files_request>(),
    route<room_search_files_response>(),
    route<room_search_folders_request>(),
    route<room_search_folders_response>(),
    route<room_search_texts_request>(),
    route<room_search_texts_response>(),
    route<room_search_files_folders_request>(),
    route<room_search_files_folders_response>(),
    route<room_mute_voip_user_request>(),
    route<room_mute_voip_user_response>(),
};
// The pair has to be distinct, not the type alone: room_get_file_request and
// room_get_file_response both carry get_file and pass because their kinds differ, while a second
// route<room_get_file_request>() stops the build. So does a class whose message_type was copied
// from another of the same kind. A forgotten row is not caught here; it compiles, and that message
// is then treated as unknown.
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

// Callers have to test the result for null before using it. The version check reads the header
// alone and comes first, so the body of a refused upload is never parsed. For example, add_file
// with version 2 ends here with null, add_file with version 1 goes on to the table, and edit_file
// with version 2 goes on as well, since the check concerns no other type. Accepting a further
// upload version means changing this condition together with the code that exchanges the file's
// bytes.
std::shared_ptr<data> make_room_message(const data_header& header, const message_object& body)
{
    // An upload is read only in the version its byte exchange was written for; any other gives no
    // message, and no error, whatever the kind.
    if (header.type == code(data_type::add_file) && header.version != 1)
        return nullptr;
    // The table mixes requests, responses and notifies, hence `all` for the kinds. The type alone
    // would not settle the class: get_folders stands for both a request and a response, and the
    // kind in the header tells them apart. Nothing is caught here, so an exception raised while
    // the body is read reaches the caller.
    return make_area_message(header, body, routes, area_kinds::all);
}

// The view owns nothing, but the table has static storage, so a caller may keep the span for the
// whole run of the program. Its elements are const. A row says only that a class exists for that
// kind and type: add_file is listed although make_room_message turns away its versions other than
// 1.
std::span<const message_route> room_routes()
{
    // The array converts to a span that takes its length from the array's type, so an added row
    // shows up without a count to maintain.
    return routes;
}

} // namespace tav
