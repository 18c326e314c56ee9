/*
 * Builds the table that ties the message types of the user area to a fixed 16-digit string each,
 * handed out as a read-only view. A row is made by the layout template from wire_layout.h, with
 * the type as template argument and the string as its expected value. The includes bring in the
 * messages that have a header of their own, while the rest come from user_fieldless_messages.h.
 * Several types carry the same string, so a string alone does not identify a type:
 * user_get_request and user_add_blacklist_request both have ac26612fe07748ce.
 */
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
#include "../wire_layout.h"

namespace tav::test {

// The span owns nothing: it points into the array below, which lives until the program ends, so a
// caller may keep it without copying the rows. Repeated calls give a view of the same array.
std::span<const wire_layout> user_layouts()
{
    // Static storage is what keeps the returned span valid; as an ordinary local, the array would
    // be gone on return. It is filled on the first call, and the language makes that first call
    // thread-safe. Rows stand in alphabetical order of type name, which makes a missing or doubled
    // type easier to spot by eye.
    static const wire_layout rows[] = {
        layout<user_add_blacklist_request>("ac26612fe07748ce"),
        layout<user_add_blacklist_response>("806efde23c2b2ed9"),
        layout<user_add_notify>("806efde23c2b2ed9"),
        layout<user_add_role_notify>("5598a53bc0400785"),
        layout<user_add_role_request>("174569af23d3196c"),
        layout<user_add_role_response>("5598a53bc0400785"),
        layout<user_add_text_file_request>("ffeb2f217d190fdd"),
        layout<user_add_text_file_response>("1a3745a63cdb226f"),
        layout<user_add_text_notify>("5598a53bc0400785"),
        layout<user_add_text_request>("f0febd29fb1681ae"),
        layout<user_add_text_response>("5598a53bc0400785"),
        layout<user_add_whitelist_request>("ac26612fe07748ce"),
        layout<user_add_whitelist_response>("806efde23c2b2ed9"),
        layout<user_edit_notify>("806efde23c2b2ed9"),
        layout<user_edit_request>("38f6a7ab3a70ce3d"),
        layout<user_edit_response>("806efde23c2b2ed9"),
        layout<user_edit_state_request>("9c7b522d17b853e7"),
        layout<user_edit_state_response>("806efde23c2b2ed9"),
        layout<user_edit_text_notify>("5598a53bc0400785"),
        layout<user_edit_text_request>("225b5c78ec92facc"),
        layout<user_edit_text_response>("5598a53bc0400785"),
        layout<user_get_image_request>("ac26612fe07748ce"),
        layout<user_get_image_response>("59eddc71bb6c045b"),
        layout<user_get_request>("ac26612fe07748ce"),
        layout<user_get_response>("3b6080f280c0a366"),
        layout<user_get_text_file_data_request>("8e306172f575b6d0"),
        layout<user_get_text_file_data_response>("1a3745a63cdb226f"),
        layout<user_get_text_file_image_request>("34821f205bb7c845"),
        layout<user_get_text_file_image_response>("3fbe33120b3a9414"),
        layout<user_get_text_file_request>("34821f205bb7c845"),
        layout<user_get_text_file_response>("65291d42ea1826bc"),
        layout<user_get_text_request>("174569af23d3196c"),
        layout<user_get_text_response>("3e27c3c154317e07"),
        layout<user_get_texts_request>("9c7b522d17b853e7"),
        layout<user_get_texts_response>("ce26540f19ce92aa"),
        layout<user_remove_blacklist_request>("ac26612fe07748ce"),
        layout<user_remove_blacklist_response>("806efde23c2b2ed9"),
        layout<user_remove_notify>("806efde23c2b2ed9"),
        layout<user_remove_request>("ac26612fe07748ce"),
        layout<user_remove_response>("806efde23c2b2ed9"),
        layout<user_remove_role_notify>("5598a53bc0400785"),
        layout<user_remove_role_request>("174569af23d3196c"),
        layout<user_remove_role_response>("5598a53bc0400785"),
        layout<user_remove_text_file_request>("34821f205bb7c845"),
        layout<user_remove_text_file_response>("66a43455d5f349f2"),
        layout<user_remove_text_notify>("5598a53bc0400785"),
        layout<user_remove_text_request>("174569af23d3196c"),
        layout<user_remove_text_response>("5598a53bc0400785"),
        layout<user_remove_texts_notify>("806efde23c2b2ed9"),
        layout<user_remove_texts_request>("ac26612fe07748ce"),
        layout<user_remove_texts_response>("806efde23c2b2ed9"),
        layout<user_remove_whitelist_request>("ac26612fe07748ce"),
        layout<user_remove_whitelist_response>("806efde23c2b2ed9"),
    };
    // The array converts to a span that takes its length from the array type, so adding or
    // removing a row needs no count to be kept in step.
    return rows;
}

} // namespace tav::test
