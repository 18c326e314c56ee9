// The authenticated sessions by session id (raw bytes, compared bytewise; a string view
// finds an entry without building a string), on the owner entity. The TCP machine inserts
// and erases under the write lock; the UDP machine, the sweep and the console look up or
// walk it under the read lock. clear takes no lock: the owner calls it once the TCP machine
// has stopped.
#pragma once

#include "server/shared_mutex_container.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tav {

class socket_session;

using socket_session_map_component_base =
    shared_mutex_container<std::map<std::string, std::shared_ptr<socket_session>, std::less<>>>;

class socket_session_map_component : public socket_session_map_component_base
{
public:
    using socket_session_map_component_base::shared_mutex_container;
};

} // namespace tav
