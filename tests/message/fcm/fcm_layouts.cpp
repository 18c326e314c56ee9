/*
 * Pairs both push messages with their layout strings in a static table, which outlives the span
 * returned over it.
 */
#include "../wire_layout.h"
#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"

namespace tav::test {

std::span<const wire_layout> fcm_layouts()
{
    static const wire_layout rows[] = {
        layout<fcm_add_request>("8fd342adc64dccfd"),
        layout<fcm_add_response>("646869e1c89ed7f7"),
    };
    return rows;
}

} // namespace tav::test
