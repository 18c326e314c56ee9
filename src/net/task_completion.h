// The end of a transfer task's chain: its completion is called exactly once, and what the
// completion throws is logged at error level instead of unwinding into the connection's
// handler, which would report the same operation a second time.
#pragma once

#include "net/async_socket.h"

namespace tav {

void call_task_completion(const async_socket::error_callback& done, const boost::system::error_code& ec) noexcept;

} // namespace tav
