/*
 * Holds the keep-alive and the member notice that the quantum commands call from `check` and
 * `notify`.
 */
#include "command/quantum/quantum_command.h"

#include "db/table/quantum_table.h"
#include "message/data_notify.h"

#include <set>

namespace tav {

verdict keep_quantum_alive(command_call& call, std::uint64_t quantum_id)
{
    return quantum_upsert(&call.connection(), quantum_id) != 0 ? verdict::proceed()
                                                               : verdict::refuse(data_status::invalid_object);
}

notice quantum_members(std::shared_ptr<data_notify> notify, std::uint64_t quantum_id)
{
    // The id is captured by value because the lambda runs after this function has returned; the
    // set holds each member once.
    return notice::computed_users(std::move(notify), [quantum_id] {
        const auto ids = quantum_user_get_user_ids(quantum_id);
        return std::set<std::uint64_t>(ids.begin(), ids.end());
    });
}

} // namespace tav
