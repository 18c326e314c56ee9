// The server's record of one authenticated session: the session key from the handshake, the
// 4-byte id given to the client, the user's entity, the TCP connection and the time of the
// last activity. Made with make_shared by the TCP machine and kept in the session map; the
// UDP machine finds it by id and opens the client's datagrams with its key.
//
// No lock of its own: the map's lock guards the map, the cipher guards its key, and the
// activity time is one atomic value, so update may run on any thread while the sweep reads;
// so is the sweep's note of a transfer. The other fields are set before the session enters
// the map.
#pragma once

#include "core/timer.h"
#include "crypto/aes_gcm.h"
#include "net/net_fwd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tav {

class entity;

class socket_session
{
public:
    // Empty key, empty id, no entity, no connection; the activity time starts now.
    socket_session();
    explicit socket_session(std::string_view session_id);
    explicit socket_session(const std::shared_ptr<entity>& session_entity);
    // Keyed with the handshake's shared secret.
    socket_session(const std::shared_ptr<entity>& session_entity, std::size_t size, const void* key);
    socket_session(const std::shared_ptr<entity>& session_entity, const void* key, std::size_t size);
    // Closes the connection when one is set.
    ~socket_session();

    socket_session(const socket_session&) = delete;
    socket_session& operator=(const socket_session&) = delete;

    // The session was active just now, or at `now` (system-clock nanoseconds).
    void update() noexcept;
    void update(std::int64_t now) noexcept;
    // A snapshot of the activity time (empty once cleared).
    timer activity_timer() const noexcept { return timer(activity_time_.load(std::memory_order_relaxed)); }

    // Keyed, with an entity, an id and a connection, and an activity time.
    bool valid() const;
    bool invalid() const { return !valid(); }
    bool has_key() const { return cipher.get_key_size() != 0; }

    void set_session_id(std::string_view id) { session_id.assign(id); }
    void set_key(std::string_view key) { cipher.set_key(key); }
    void set_key(const void* key, std::size_t size) { cipher.set_key(key, size); }

    // Empties the id, wipes the key, lets go of the entity, forgets the activity time and
    // closes the connection before letting go of it.
    void clear();

    aes_gcm cipher;
    std::string session_id;
    std::shared_ptr<entity> session_entity;
    std::shared_ptr<pqc_socket> connection;
    // The sweep's own note: its last pass found a transfer of the session in progress.
    std::atomic<bool> swept_in_transfer{false};

private:
    void close_connection() noexcept;

    std::atomic<std::int64_t> activity_time_;
};

} // namespace tav
