#include "message/note/note_messages.h"

#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_data_response.h"
#include "message/note/note_get_file_image_response.h"
#include "message/note/note_get_file_response.h"
#include "message/note/note_get_image_response.h"
#include "message/note/note_get_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown. The requests, the responses of the same types, and the notifies
// of the changes: add, add_file, edit, remove and remove_file.
constexpr message_route routes[] = {
    route<note_add_request>(),
    route<note_add_file_request>(),
    route<note_edit_request>(),
    route<note_remove_request>(),
    route<note_remove_file_request>(),
    route<note_get_request>(),
    route<note_get_file_request>(),
    route<note_get_file_data_request>(),
    route<note_get_file_image_request>(),
    route<note_get_image_request>(),
    route<note_add_response>(),
    route<note_add_file_response>(),
    route<note_edit_response>(),
    route<note_remove_response>(),
    route<note_remove_file_response>(),
    route<note_get_response>(),
    route<note_get_file_response>(),
    route<note_get_file_data_response>(),
    route<note_get_file_image_response>(),
    route<note_get_image_response>(),
    route<note_add_notify>(),
    route<note_add_file_notify>(),
    route<note_edit_notify>(),
    route<note_remove_notify>(),
    route<note_remove_file_notify>(),
};
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_note_message(const data_header& header, const message_object& body)
{
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> note_routes()
{
    return routes;
}

} // namespace tav
