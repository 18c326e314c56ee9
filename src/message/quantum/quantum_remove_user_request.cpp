/*
 * Builds the leave request and loosens the validity rule it would otherwise inherit.
 */
#include "message/quantum/quantum_remove_user_request.h"

#include "message/field_checks.h"
#include "message/wire_codec.h"

namespace tav {

static_assert(wire_element_count<quantum_remove_user_request> == 1, "the list holds the stated number of elements");

quantum_remove_user_request::quantum_remove_user_request() : message_codec(message_type) {}

bool quantum_remove_user_request::valid() const
{
    // Calling quantum_user_request::valid() instead would refuse the request while user_id is
    // still 0.
    return quantum_request::valid() && wire::own_fields_valid(*this);
}

template class message_codec<quantum_remove_user_request, quantum_user_request>;

} // namespace tav
