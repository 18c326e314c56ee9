/*
 * Turns a received header and body into a message object of the quantum area. A constant table
 * lists the classes the area can build, and make_quantum_message passes it with the header and
 * body to the maker shared by the areas, while quantum_routes shows the same table to callers that
 * walk it. Nothing here changes at run time. A new message class needs both its include and its
 * row, since a class without a row compiles but is never built from the wire.
 */
#include "message/quantum/quantum_messages.h"

#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_text_file_data_response.h"
#include "message/quantum/quantum_get_text_file_image_response.h"
#include "message/quantum/quantum_get_text_file_response.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/quantum/quantum_get_users_response.h"
#include "message/quantum/quantum_remove_user_request.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown. Type 3006 has a notify only: no remove-texts request exists, and its
// response is made by the server alone.
constexpr message_route routes[] = {
    route<quantum_add_text_file_request>(),
    route<quantum_add_text_file_response>(),
    route<quantum_add_text_notify>(),
    route<quantum_add_text_request>(),
    route<quantum_add_text_response>(),
    route<quantum_add_user_notify>(),
    route<quantum_add_user_request>(),
    route<quantum_add_user_response>(),
    route<quantum_edit_text_notify>(),
    route<quantum_edit_text_request>(),
    route<quantum_edit_text_response>(),
    route<quantum_get_text_file_data_request>(),
    route<quantum_get_text_file_data_response>(),
    route<quantum_get_text_file_image_request>(),
    route<quantum_get_text_file_image_response>(),
    route<quantum_get_text_file_request>(),
    route<quantum_get_text_file_response>(),
    route<quantum_get_text_request>(),
    route<quantum_get_text_response>(),
    route<quantum_get_texts_request>(),
    route<quantum_get_texts_response>(),
    route<quantum_get_users_request>(),
    route<quantum_get_users_response>(),
    route<quantum_ping_request>(),
    route<quantum_ping_response>(),
    route<quantum_remove_notify>(),
    route<quantum_remove_request>(),
    route<quantum_remove_response>(),
    route<quantum_remove_text_notify>(),
    route<quantum_remove_text_request>(),
    route<quantum_remove_text_response>(),
    route<quantum_remove_texts_notify>(),
    route<quantum_remove_user_notify>(),
    route<quantum_remove_user_request>(),
    route<quantum_remove_user_response>(),
};
// Rows may share a type as long as their kinds differ: type 1008 has three, the notify, the
// request and the response of a text post. A row entered twice stops the build here instead of
// leaving two candidates for one header.
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

std::shared_ptr<data> make_quantum_message(const data_header& header, const message_object& body)
{
    // The table mixes requests, responses and notifies, so the area is opened to all kinds.
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> quantum_routes()
{
    // The span views the table itself, which has static storage, so it stays valid for the whole
    // run and copies nothing.
    return routes;
}

} // namespace tav
