/*
 * Stamps, checks and tears down a session. Each constructor sets the activity time to now, while
 * clear sets it to 0, the mark of a cleared session that valid refuses. Both clear and the
 * destructor end in close_connection, which does nothing once the connection is gone.
 */
#include "net/socket_session.h"

#include "core/clock.h"
#include "core/log.h"
#include "net/pqc_socket.h"

namespace tav {

socket_session::socket_session() : activity_time_(system_nanoseconds()) {}

socket_session::socket_session(std::string_view session_id) : session_id(session_id), activity_time_(system_nanoseconds())
{
}

socket_session::socket_session(const std::shared_ptr<entity>& session_entity)
    : session_entity(session_entity), activity_time_(system_nanoseconds())
{
}

// The size comes before the key here, but the cipher takes them the other way round; the
// constructor below delegates to this one.
socket_session::socket_session(const std::shared_ptr<entity>& session_entity, std::size_t size, const void* key)
    : cipher(key, size), session_entity(session_entity), activity_time_(system_nanoseconds())
{
}

socket_session::socket_session(const std::shared_ptr<entity>& session_entity, const void* key, std::size_t size)
    : socket_session(session_entity, size, key)
{
}

socket_session::~socket_session()
{
    close_connection();
}

void socket_session::update() noexcept
{
    update(system_nanoseconds());
}

void socket_session::update(std::int64_t now) noexcept
{
    // Relaxed order is enough because no other field is published through this value.
    activity_time_.store(now, std::memory_order_relaxed);
}

bool socket_session::valid() const
{
    return has_key() && session_entity && !session_id.empty() && connection &&
           activity_time_.load(std::memory_order_relaxed) != 0;
}

void socket_session::clear()
{
    session_id.clear();
    cipher.clear();
    session_entity.reset();
    activity_time_.store(0, std::memory_order_relaxed);
    close_connection();
}

void socket_session::close_connection() noexcept
{
    if (!connection)
        return;
    // A std::exception from close must stop here, since leaving a noexcept function would
    // terminate the program; the reset below then still runs.
    try {
        // The close runs on the connection's strand; it holds the connection until then.
        connection->close();
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
    connection.reset();
}

} // namespace tav
