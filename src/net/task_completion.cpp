/*
 * Calls a completion if one is set, catching a std::exception that would otherwise terminate at
 * the noexcept boundary.
 */
#include "net/task_completion.h"

#include "core/log.h"

namespace tav {

void call_task_completion(const async_socket::error_callback& done, const boost::system::error_code& ec) noexcept
{
    try {
        if (done)
            done(ec);
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

} // namespace tav
