/*
 * Maps the headers of the server area's messages to concrete classes. A compile-time table holds
 * one route per message class; `make_server_message` hands it, with the header and the body, to
 * the shared `make_area_message`, and `server_routes` exposes the same table for reading. The
 * table is constant, so no state changes between calls and neither function has to run before the
 * other. A new message class of this area becomes reachable through the table only once its header
 * is included and its row is added.
 */
#include "message/server/server_messages.h"

#include "message/server/server_add_role_request.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_blacklist_response.h"
#include "message/server/server_get_channels_response.h"
#include "message/server/server_get_chats_response.h"
#include "message/server/server_get_image_response.h"
#include "message/server/server_get_notes_response.h"
#include "message/server/server_get_response.h"
#include "message/server/server_get_role_request.h"
#include "message/server/server_get_role_response.h"
#include "message/server/server_get_role_users_request.h"
#include "message/server/server_get_role_users_response.h"
#include "message/server/server_get_roles_response.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "message/server/server_get_text_file_image_response.h"
#include "message/server/server_get_text_file_response.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/server/server_get_users_request.h"
#include "message/server/server_get_users_response.h"
#include "message/server/server_get_whitelist_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_ping_request.h"
#include "message/server/server_ping_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/server/server_search_users_request.h"
#include "message/server/server_search_users_response.h"

namespace tav {

namespace {

// One `route<class>()` per message class of the area, by type code, then request, response
// and notify; a (kind, type) without a row is answered as unknown.
constexpr message_route routes[] = {
    route<server_join_request>(),
    route<server_join_response>(),
    route<server_ping_request>(),
    route<server_ping_response>(),
    route<server_add_token_request>(),
    route<server_add_token_response>(),
    route<server_add_role_request>(),
    route<server_add_role_response>(),
    route<server_add_role_notify>(),
    route<server_edit_request>(),
    route<server_edit_response>(),
    route<server_edit_notify>(),
    route<server_edit_role_request>(),
    route<server_edit_role_response>(),
    route<server_edit_role_notify>(),
    route<server_edit_state_request>(),
    route<server_edit_state_response>(),
    route<server_remove_role_request>(),
    route<server_remove_role_response>(),
    route<server_remove_role_notify>(),
    route<server_get_request>(),
    route<server_get_response>(),
    route<server_get_blacklist_request>(),
    route<server_get_blacklist_response>(),
    route<server_get_channels_request>(),
    route<server_get_channels_response>(),
    route<server_get_chats_request>(),
    route<server_get_chats_response>(),
    route<server_get_image_request>(),
    route<server_get_image_response>(),
    route<server_get_role_request>(),
    route<server_get_role_response>(),
    route<server_get_role_users_request>(),
    route<server_get_role_users_response>(),
    route<server_get_roles_request>(),
    route<server_get_roles_response>(),
    route<server_get_users_request>(),
    route<server_get_users_response>(),
    route<server_get_whitelist_request>(),
    route<server_get_whitelist_response>(),
    route<server_get_notes_request>(),
    route<server_get_notes_response>(),
    route<server_search_users_request>(),
    route<server_search_users_response>(),
    // Server texts.
    route<server_add_text_request>(),
    route<server_add_text_response>(),
    route<server_add_text_notify>(),
    route<server_add_text_file_request>(),
    route<server_add_text_file_response>(),
    route<server_edit_text_request>(),
    route<server_edit_text_response>(),
    route<server_edit_text_notify>(),
    route<server_remove_text_request>(),
    route<server_remove_text_response>(),
    route<server_remove_text_notify>(),
    route<server_remove_texts_request>(),
    route<server_remove_texts_response>(),
    route<server_remove_texts_notify>(),
    route<server_get_text_request>(),
    route<server_get_text_response>(),
    route<server_get_texts_request>(),
    route<server_get_texts_response>(),
    route<server_get_text_file_request>(),
    route<server_get_text_file_response>(),
    route<server_get_text_file_data_request>(),
    route<server_get_text_file_data_response>(),
    route<server_get_text_file_image_request>(),
    route<server_get_text_file_image_response>(),
    route<server_remove_text_file_request>(),
    route<server_remove_text_file_response>(),
    route<server_remove_text_file_notify>(),
};
// Checked at compile time, because two rows with one (kind, type) would leave it unclear which
// class a header stands for. Different kinds may share a type: 3010 has three rows, for
// `server_remove_text_file_request`, `server_remove_text_file_response` and
// `server_remove_text_file_notify`, and they pass because their kinds differ. Repeating one of
// those rows, or giving a new request a type that another request already uses, stops the build. A
// forgotten row is not noticed by this check.
static_assert(distinct_routes(routes), "a routing table names each (kind, type) once");

} // namespace

// Turns a header and its body into a message of this area. The selection happens in
// `make_area_message`; this function only supplies the server table, so type 3 can lead to
// `server_ping_request` or to `server_ping_response`, depending on the kind. The result is held
// through the base `data`, and an exception raised on the way reaches the caller, since nothing
// here catches it.
std::shared_ptr<data> make_server_message(const data_header& header, const message_object& body)
{
    // `area_kinds::all` goes with a table that has rows for requests, responses and notifications
    // alike.
    return make_area_message(header, body, routes, area_kinds::all);
}

// Gives read-only access to the table without copying it. The span points at an array with static
// storage, so it stays usable for the whole run of the program. It keeps the table's order:
// element 0 is the join request, element 1 the join response. Its length comes from the array
// type, so a row added to the table shows up here with no further change.
std::span<const message_route> server_routes()
{
    return routes;
}

} // namespace tav
