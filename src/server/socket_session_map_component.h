// The authenticated sessions by session id (raw bytes, compared bytewise; a string view
// finds an entry without building a string), on the owner entity. The TCP machine inserts
// and erases under the write lock; the UDP machine, the sweep and the console look up or
// walk it under the read lock. clear takes no lock: the owner calls it once the TCP machine
// has stopped.
#pragma once

#include "core/shared_mutex_component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace tav {

class socket_session;

class socket_session_map_component
    : public shared_mutex_component,
      public std::map<std::string, std::shared_ptr<socket_session>, std::less<>>
{
public:
    using map_type = std::map<std::string, std::shared_ptr<socket_session>, std::less<>>;

    using shared_mutex_component::shared_mutex_component;

    void clear() override { map_type::clear(); }
};

} // namespace tav
