/*
 * Holds a role's written values to their bounds, skipping null ones: a name of 128 bytes passes,
 * one of 129 gives invalid_limit.
 */
#include "command/server/role_checks.h"

#include "command/text_checks.h"

namespace tav {

data_status check_role_writes(const role_writes& writes)
{
    const bool past = (writes.name && writes.name->size() > max_role_name_bytes) ||
                      (writes.message_size && *writes.message_size > max_role_message_size) ||
                      (writes.attachments && *writes.attachments > max_text_attachments);
    return past ? data_status::invalid_limit : data_status::none;
}

} // namespace tav
