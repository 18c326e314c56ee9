/*
 * Keeps the table that ties quantum message classes to fixed strings of 16 hex digits, one row for
 * each listed class. A class enters its row as the template argument of layout, so its header has
 * to be included here. Callers receive the rows as a span and can build a message from a row, as
 * the size bound test does through make_filled. A loop over the span reaches a class only through
 * its row, so a new class joins those checks when a row is added.
 */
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
#include "../wire_layout.h"

namespace tav::test {

// The span gives read-only access to the rows and owns nothing; callers may keep it, because the
// array behind it lives until the program ends.
std::span<const wire_layout> quantum_layouts()
{
    // Built once, on the first call, and reused afterwards. A string may stand in several rows:
    // quantum_ping_request and quantum_remove_request have the same one, so a string alone does
    // not tell which class it belongs to.
    static const wire_layout rows[] = {
        layout<quantum_add_text_file_request>("11ccbc2892650d23"),
        layout<quantum_add_text_file_response>("1a3745a63cdb226f"),
        layout<quantum_add_text_notify>("5598a53bc0400785"),
        layout<quantum_add_text_request>("5af4b5b2f36bbc9b"),
        layout<quantum_add_text_response>("5598a53bc0400785"),
        layout<quantum_add_user_notify>("5598a53bc0400785"),
        layout<quantum_add_user_request>("7ae4abbae2b0abf2"),
        layout<quantum_add_user_response>("fcb37dd8a875f0af"),
        layout<quantum_edit_text_notify>("5598a53bc0400785"),
        layout<quantum_edit_text_request>("87be113ef7c6c69a"),
        layout<quantum_edit_text_response>("5598a53bc0400785"),
        layout<quantum_get_text_file_data_request>("61782b83d25b9b09"),
        layout<quantum_get_text_file_data_response>("1a3745a63cdb226f"),
        layout<quantum_get_text_file_image_request>("e5ea700ad2a0fa84"),
        layout<quantum_get_text_file_image_response>("3fbe33120b3a9414"),
        layout<quantum_get_text_file_request>("e5ea700ad2a0fa84"),
        layout<quantum_get_text_file_response>("65291d42ea1826bc"),
        layout<quantum_get_text_request>("7ae4abbae2b0abf2"),
        layout<quantum_get_text_response>("3e27c3c154317e07"),
        layout<quantum_get_texts_request>("33cb33731a95da66"),
        layout<quantum_get_texts_response>("ce26540f19ce92aa"),
        layout<quantum_get_users_request>("f756ce6616b9adc7"),
        layout<quantum_get_users_response>("4bc613652561f315"),
        layout<quantum_ping_request>("f756ce6616b9adc7"),
        layout<quantum_ping_response>("806efde23c2b2ed9"),
        layout<quantum_remove_notify>("806efde23c2b2ed9"),
        layout<quantum_remove_request>("f756ce6616b9adc7"),
        layout<quantum_remove_response>("806efde23c2b2ed9"),
        layout<quantum_remove_text_notify>("5598a53bc0400785"),
        layout<quantum_remove_text_request>("7ae4abbae2b0abf2"),
        layout<quantum_remove_text_response>("5598a53bc0400785"),
        layout<quantum_remove_texts_notify>("806efde23c2b2ed9"),
        layout<quantum_remove_user_notify>("5598a53bc0400785"),
        layout<quantum_remove_user_request>("7ae4abbae2b0abf2"),
        layout<quantum_remove_user_response>("5598a53bc0400785"),
    };
    // The array converts to a pointer and a length without a copy. This relies on the array being
    // static; an ordinary local would be gone when the caller reads the span.
    return rows;
}

} // namespace tav::test
