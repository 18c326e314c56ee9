/*
 * Pairs server message classes with hex layout strings, one `layout<T>` row per class, and hands
 * the whole table to the wire tests. `server_layouts()` is the single way in: it returns a
 * read-only span over rows that are built on the first call and not changed afterwards. In
 * server_messages_test.cpp and server_text_messages_test.cpp a loop takes a row, asks it for a
 * filled message through `make_filled()` and checks that message's `packed_size()` against the
 * body it really packs to. Those loops check one row at a time, so the order of the rows carries
 * no meaning for them.
 */
#include "../wire_layout.h"
#include "message/records.h"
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

namespace tav::test {

// Returns a view, not a copy: the span holds a pointer and a row count, and its const element type
// stops callers from writing through it. The size loops in the server tests run over whatever rows
// are present, so a class that has no row is not reported by them; it just goes without that
// check. A new class therefore needs its row here, and the header that declares it above, because
// `layout` is instantiated with the class itself.
std::span<const wire_layout> server_layouts()
{
    // Static storage keeps the returned span valid after the call; an ordinary local array would
    // be gone by then. Initialisation happens once, at the first call, and the language makes it
    // safe against concurrent first calls. The strings are not unique: `server_ping_request` and
    // `server_edit_state_request` share b4c756f2db161ed5, and the add role response and notify
    // share da952ea1eeb8f7c8. A string therefore cannot serve as a key for finding a class, and an
    // equal string in two rows is no sign of a copying mistake.
    static const wire_layout rows[] = {
        layout<server_join_request>("0ede41506cf736e3"),
        layout<server_join_response>("8f10fddbb85a9fcc"),
        layout<server_ping_request>("b4c756f2db161ed5"),
        layout<server_ping_response>("1ed0af68e30d2e12"),
        layout<server_add_token_request>("243f073b635b7b5a"),
        layout<server_add_token_response>("ab13f71cc12a263d"),
        layout<server_add_role_request>("24e814ed5fd34964"),
        layout<server_add_role_response>("da952ea1eeb8f7c8"),
        layout<server_add_role_notify>("da952ea1eeb8f7c8"),
        layout<server_edit_request>("1eec19f5ee4c0a07"),
        layout<server_edit_response>("ab13f71cc12a263d"),
        layout<server_edit_notify>("ab13f71cc12a263d"),
        layout<server_edit_role_request>("51251ea50a6a8f70"),
        layout<server_edit_role_response>("da952ea1eeb8f7c8"),
        layout<server_edit_role_notify>("da952ea1eeb8f7c8"),
        layout<server_edit_state_request>("b4c756f2db161ed5"),
        layout<server_edit_state_response>("ab13f71cc12a263d"),
        layout<server_remove_role_request>("b788af23429c3b3c"),
        layout<server_remove_role_response>("da952ea1eeb8f7c8"),
        layout<server_remove_role_notify>("da952ea1eeb8f7c8"),
        layout<server_get_request>("4303fdd0e4b7210c"),
        layout<server_get_response>("90eb38077e001155"),
        layout<server_get_blacklist_request>("4303fdd0e4b7210c"),
        layout<server_get_blacklist_response>("71e6ad64f983cf10"),
        layout<server_get_channels_request>("4303fdd0e4b7210c"),
        layout<server_get_channels_response>("d27329b14a807ee0"),
        layout<server_get_chats_request>("4303fdd0e4b7210c"),
        layout<server_get_chats_response>("71e6ad64f983cf10"),
        layout<server_get_image_request>("4303fdd0e4b7210c"),
        layout<server_get_image_response>("346ed697aca422c6"),
        layout<server_get_role_request>("b4c756f2db161ed5"),
        layout<server_get_role_response>("d7ddf2fdbb2d7cd0"),
        layout<server_get_role_users_request>("b4c756f2db161ed5"),
        layout<server_get_role_users_response>("71e6ad64f983cf10"),
        layout<server_get_roles_request>("4303fdd0e4b7210c"),
        layout<server_get_roles_response>("c95ee6d1f807e213"),
        layout<server_get_users_request>("2a72faeb07957f40"),
        layout<server_get_users_response>("df6da7964cb80129"),
        layout<server_get_whitelist_request>("4303fdd0e4b7210c"),
        layout<server_get_whitelist_response>("71e6ad64f983cf10"),
        layout<server_get_notes_request>("4303fdd0e4b7210c"),
        layout<server_get_notes_response>("700046a4732da30e"),
        layout<server_search_users_request>("2a72faeb07957f40"),
        layout<server_search_users_response>("71e6ad64f983cf10"),
        // Server texts.
        layout<server_add_text_request>("ad2939e57b5d3af4"),
        layout<server_add_text_response>("da952ea1eeb8f7c8"),
        layout<server_add_text_notify>("da952ea1eeb8f7c8"),
        layout<server_add_text_file_request>("55944d1cec82ab2c"),
        layout<server_add_text_file_response>("c3be477641e9b188"),
        layout<server_edit_text_request>("c7fba3a5ff722356"),
        layout<server_edit_text_response>("da952ea1eeb8f7c8"),
        layout<server_edit_text_notify>("da952ea1eeb8f7c8"),
        layout<server_remove_text_request>("b788af23429c3b3c"),
        layout<server_remove_text_response>("da952ea1eeb8f7c8"),
        layout<server_remove_text_notify>("da952ea1eeb8f7c8"),
        layout<server_remove_texts_request>("4303fdd0e4b7210c"),
        layout<server_remove_texts_response>("ab13f71cc12a263d"),
        layout<server_remove_texts_notify>("ab13f71cc12a263d"),
        layout<server_get_text_request>("b788af23429c3b3c"),
        layout<server_get_text_response>("7905de3f245cd336"),
        layout<server_get_texts_request>("b4c756f2db161ed5"),
        layout<server_get_texts_response>("83121eef4df6d402"),
        layout<server_get_text_file_request>("e3e31ddfbbf990bf"),
        layout<server_get_text_file_response>("ab87417cdc7d55c6"),
        layout<server_get_text_file_data_request>("f3f5f44f7ea2f6aa"),
        layout<server_get_text_file_data_response>("c3be477641e9b188"),
        layout<server_get_text_file_image_request>("e3e31ddfbbf990bf"),
        layout<server_get_text_file_image_response>("8a19a4439d051c31"),
        layout<server_remove_text_file_request>("e3e31ddfbbf990bf"),
        layout<server_remove_text_file_response>("3cb4f4e501c29dfe"),
        layout<server_remove_text_file_notify>("3cb4f4e501c29dfe"),
    };
    // The span takes its length from the array type, so adding or removing a row changes the count
    // without a second number to keep in step. The conversion copies no rows.
    return rows;
}

} // namespace tav::test
