/*
 * Pairs each message type of the note area with the 16-digit hex text expected for its layout: ten
 * requests, ten responses and five notifies. Types can share a text, as the remove, get and
 * get_image requests do, so a value that appears twice is not in itself a mistake.
 */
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
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> note_layouts()
{
    // Built on the first call and kept until the program ends, so the returned span stays valid; a
    // plain local array would leave it dangling. Rows are grouped as requests, responses and
    // notifies, and a new message type needs a row of its own here.
    static const wire_layout rows[] = {
        layout<note_add_request>("51d5d1d868689a37"),
        layout<note_add_file_request>("c2266a7e7be5281f"),
        layout<note_edit_request>("cfe1d065f23e717e"),
        layout<note_remove_request>("f756ce6616b9adc7"),
        layout<note_remove_file_request>("7ae4abbae2b0abf2"),
        layout<note_get_request>("f756ce6616b9adc7"),
        layout<note_get_file_request>("7ae4abbae2b0abf2"),
        layout<note_get_file_data_request>("8dc6026700557e35"),
        layout<note_get_file_image_request>("7ae4abbae2b0abf2"),
        layout<note_get_image_request>("f756ce6616b9adc7"),
        layout<note_add_response>("806efde23c2b2ed9"),
        layout<note_add_file_response>("fcb37dd8a875f0af"),
        layout<note_edit_response>("806efde23c2b2ed9"),
        layout<note_remove_response>("806efde23c2b2ed9"),
        layout<note_remove_file_response>("5598a53bc0400785"),
        layout<note_get_response>("34f0fdb7049860a5"),
        layout<note_get_file_response>("681520298491dbc7"),
        layout<note_get_file_data_response>("fcb37dd8a875f0af"),
        layout<note_get_file_image_response>("fa106ac7b26f4618"),
        layout<note_get_image_response>("59eddc71bb6c045b"),
        layout<note_add_notify>("806efde23c2b2ed9"),
        layout<note_add_file_notify>("5598a53bc0400785"),
        layout<note_edit_notify>("806efde23c2b2ed9"),
        layout<note_remove_notify>("806efde23c2b2ed9"),
        layout<note_remove_file_notify>("5598a53bc0400785"),
    };
    return rows;
}

} // namespace tav::test
