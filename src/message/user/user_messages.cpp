/*
 * Turns the header and body of a user area message into an object of the matching class. A table
 * fixed at compile time holds the rows for requests, responses and notifies, and both functions
 * below read that same table, so a new row reaches the factory and the tests together. A message
 * class added to the area needs its header included here and a row in the table.
 */
#include "message/user/user_messages.h"

#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_image_response.h"
#include "message/user/user_get_response.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_text_file_data_response.h"
#include "message/user/user_get_text_file_image_response.h"
#include "message/user/user_get_text_file_response.h"
#include "message/user/user_get_text_response.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area; a (kind, type) without a row is
// answered as unknown.
constexpr message_route routes[] = {
    route<user_add_blacklist_request>(),
    route<user_add_blacklist_response>(),
    route<user_add_notify>(),
    route<user_add_role_notify>(),
    route<user_add_role_request>(),
    route<user_add_role_response>(),
    route<user_add_text_file_request>(),
    route<user_add_text_file_response>(),
    route<user_add_text_notify>(),
    route<user_add_text_request>(),
    route<user_add_text_response>(),
    route<user_add_whitelist_request>(),
    route<user_add_whitelist_response>(),
    route<user_edit_notify>(),
    route<user_edit_request>(),
    route<user_edit_response>(),
    route<user_edit_state_request>(),
    route<user_edit_state_response>(),
    route<user_edit_text_notify>(),
    route<user_edit_text_request>(),
    route<user_edit_text_response>(),
    route<user_get_image_request>(),
    route<user_get_image_response>(),
    route<user_get_request>(),
    route<user_get_response>(),
    route<user_get_text_file_data_request>(),
    route<user_get_text_file_data_response>(),
    route<user_get_text_file_image_request>(),
    route<user_get_text_file_image_response>(),
    route<user_get_text_file_request>(),
    route<user_get_text_file_response>(),
    route<user_get_text_request>(),
    route<user_get_text_response>(),
    route<user_get_texts_request>(),
    route<user_get_texts_response>(),
    route<user_remove_blacklist_request>(),
    route<user_remove_blacklist_response>(),
    route<user_remove_notify>(),
    route<user_remove_request>(),
    route<user_remove_response>(),
    route<user_remove_role_notify>(),
    route<user_remove_role_request>(),
    route<user_remove_role_response>(),
    route<user_remove_text_file_request>(),
    route<user_remove_text_file_response>(),
    route<user_remove_text_notify>(),
    route<user_remove_text_request>(),
    route<user_remove_text_response>(),
    route<user_remove_texts_notify>(),
    route<user_remove_texts_request>(),
    route<user_remove_texts_response>(),
    route<user_remove_whitelist_request>(),
    route<user_remove_whitelist_response>(),
};
// Checked at compile time, so a repeated row stops the build. Classes may share a type as long as
// their kinds differ: `user_remove_request`, `user_remove_response` and `user_remove_notify` all
// carry type 3000 and still make three distinct pairs.
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

// The choice of class rests on the table alone; this function only supplies the area's rows and
// the kinds allowed.
std::shared_ptr<data> make_user_message(const data_header& header, const message_object& body)
{
    // All kinds are let through because the table mixes requests, responses and notifies.
    return make_area_message(header, body, routes, area_kinds::all);
}

std::span<const message_route> user_routes()
{
    // The span views an array with static storage, so it stays valid for the whole run and copies
    // no row.
    return routes;
}

} // namespace tav
