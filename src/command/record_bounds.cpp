/*
 * Tests sizes against the shared bounds and undoes a write that takes a record past one.
 */
#include "command/record_bounds.h"

#include "command/command_call.h"
#include "command/command_frame.h"
#include "db/sql_savepoint.h"
#include "message/data_response.h"

namespace tav {

data_status check_file_name(std::string_view name)
{
    // The bound itself is allowed: 1,024 bytes pass and 1,025 are refused.
    return name.size() > max_file_name_bytes ? data_status::invalid_limit : data_status::none;
}

data_status check_key_material(std::string_view bytes)
{
    return bytes.size() > max_key_material_bytes ? data_status::invalid_limit : data_status::none;
}

void refuse_past_bound(command_call& call, data_response& response, const char* command_name)
{
    response.status = data_status::invalid_limit;
    // Clears a flag that the undone write may have set, so that no notice goes out.
    call.set_changed(false);
    frame::log_refusal(data_status::invalid_limit, command_name, call);
}

bool keep_within_bound(command_call& call, data_response& response, const char* command_name,
                       sql_connection& connection, std::string_view savepoint, const std::function<bool()>& write,
                       const std::function<bool()>& grew_past)
{
    sql_savepoint change(&connection, savepoint);
    // A write that wrote nothing is not measured and counts as kept, so true does not prove that a
    // row changed. On refusal the savepoint ends unreleased, which undoes the write.
    if (write() && grew_past()) {
        refuse_past_bound(call, response, command_name);
        return false;
    }
    change.release();
    return true;
}

} // namespace tav
