/*
 * Pairs the channel area's message classes with hexadecimal strings, one templated row per class,
 * and hands the table to the caller as a span. Strings repeat across rows: the add_role and
 * add_user requests carry the same one, as do the add, edit and remove responses and notifies, so
 * a string does not identify a class. The rows run requests first, then responses, then notifies.
 */
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_image_response.h"
#include "message/channel/channel_get_response.h"
#include "message/channel/channel_get_rooms_response.h"
#include "../wire_layout.h"

namespace tav::test {

std::span<const wire_layout> channel_layouts()
{
    // Static storage is what makes the returned span valid: it only points at these rows, so an
    // automatic array would leave it dangling.
    static const wire_layout rows[] = {
        layout<channel_add_request>("88025442b3c80d64"),
        layout<channel_add_role_request>("7ae4abbae2b0abf2"),
        layout<channel_add_user_request>("7ae4abbae2b0abf2"),
        layout<channel_edit_request>("21ee073879df8837"),
        layout<channel_edit_state_request>("339f0e731a70609c"),
        layout<channel_remove_request>("f756ce6616b9adc7"),
        layout<channel_remove_role_request>("7ae4abbae2b0abf2"),
        layout<channel_remove_user_request>("7ae4abbae2b0abf2"),
        layout<channel_get_request>("f756ce6616b9adc7"),
        layout<channel_get_image_request>("f756ce6616b9adc7"),
        layout<channel_get_rooms_request>("f756ce6616b9adc7"),
        layout<channel_add_response>("806efde23c2b2ed9"),
        layout<channel_add_role_response>("5598a53bc0400785"),
        layout<channel_add_user_response>("5598a53bc0400785"),
        layout<channel_edit_response>("806efde23c2b2ed9"),
        layout<channel_edit_state_response>("806efde23c2b2ed9"),
        layout<channel_remove_response>("806efde23c2b2ed9"),
        layout<channel_remove_role_response>("5598a53bc0400785"),
        layout<channel_remove_user_response>("5598a53bc0400785"),
        layout<channel_get_response>("0884f66a49bfa1c7"),
        layout<channel_get_image_response>("59eddc71bb6c045b"),
        layout<channel_get_rooms_response>("1f710dd192a182be"),
        layout<channel_add_notify>("806efde23c2b2ed9"),
        layout<channel_edit_notify>("806efde23c2b2ed9"),
        layout<channel_remove_notify>("806efde23c2b2ed9"),
    };
    // The array converts to a span of its deduced length, so a new row needs no count changed
    // here.
    return rows;
}

} // namespace tav::test
