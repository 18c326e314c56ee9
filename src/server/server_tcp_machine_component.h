// The server's TCP listener: an IPv6 dual-stack acceptor on the configured port that
// accepts one connection after the other and runs, for each, the handshake (the client's
// keys checked, its user found or registered, a session made and keyed) and then the
// request loop (one sealed request read, checked and handed to the dispatcher; the
// command's reply resumes the reading). One component on the owner entity.
//
// open, close and every accept completion run on the machine's strand; the work of one
// connection runs on that connection's strand, so many connections are served at once.
// Refusals answer with an error packet and a log line and read no further; nothing here
// throws to its caller except where noted.
#pragma once

#include "net/socket_error.h"
#include "server/server_machine_component.h"
#include "server/sweep.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace tav {

class handshake_request_view;
class user_data;

class server_tcp_machine_component : public server_machine_component
{
public:
    // The frame deadline while a handshake or a request is served.
    static constexpr std::chrono::nanoseconds serve_time_limit = std::chrono::seconds(5);
    static constexpr int listen_backlog = 4096;
    // The longest pause between two tries of a new user's row while another connection holds
    // the database's lock: the user is served soon after the lock ends, and a long lock costs
    // a few dozen tries a second.
    static constexpr std::chrono::milliseconds max_registration_pause{50};

    // On the owner's context; the acceptor stays closed until open.
    explicit server_tcp_machine_component(const std::shared_ptr<entity>& owner);
    ~server_tcp_machine_component() override;

    // Takes in what an earlier run left of uploads (content_store::take_in_leftovers), then
    // listens on the configured port (0: any free port) and starts accepting. A failure leaves
    // nothing listening and is kept in open_failure, saying what could not be done and why:
    // the owner's start throws it.
    void open() override;
    // Stops accepting, closes the acceptor, then runs the stored stop completion.
    void close() override;

    // Starts one asynchronous accept into a new connection.
    void accept();
    // How long to wait before accepting again after an accept failed with the error: a
    // shortage of descriptors or memory does not end at once, and retrying at once would
    // only spin. Zero for every other error.
    static std::chrono::milliseconds accept_retry_delay(const boost::system::error_code& ec);

    // The server side of the handshake on a freshly accepted connection.
    void async_handshake(const std::shared_ptr<pqc_socket>& socket) const;
    // Reads the session's next request (no deadline while the client is silent).
    void async_read(const std::shared_ptr<pqc_socket>& socket) const;
    // Sends the error packet of the code; nothing is read after it. Call on the socket's strand.
    void async_write(const std::shared_ptr<pqc_socket>& socket, socket_error code) const;
    // As async_write, then closes the connection: a request refused before dispatch.
    void refuse(const std::shared_ptr<pqc_socket>& socket, socket_error code) const;

    // Gives a session without an id a fresh random 4-byte id and enters it in the session map;
    // false, the session left out, once the machine is stopping.
    bool add_session(const std::shared_ptr<socket_session>& session) const;

    // The user behind a verified request's keys: from the user map or from the `user` table;
    // empty when the user may not connect. Keys no row holds make a new user, its access
    // decided: when it may connect it is set in `made` (the answer empty), for register_user.
    // A user has one entity: handshakes of the same keys at once all get the one the map
    // holds. Throws what the database and the key components throw.
    std::shared_ptr<entity> get_user(const handshake_request_view& request, std::shared_ptr<entity>& made) const;
    // Decides a user that is not in memory yet from the access sets, admin mode and the
    // private setting, and sets the user's admin, whitelisted and blacklisted bits.
    bool check_access(const std::shared_ptr<entity>& user) const;

    // The port actually listened on; 0 while closed.
    std::uint16_t local_port() const;

    // The sweep, armed by open and once more at the end of every pass, on the machine's
    // strand. The period is read there (set it before open); the idle limit may be changed
    // from any thread. Tests shorten both.
    std::chrono::nanoseconds sweep_period{std::chrono::seconds(60)};
    std::atomic<std::chrono::nanoseconds> idle_nanoseconds{default_idle_nanoseconds};
    // Arms the timer for one sweep_period; a wait still pending is cancelled.
    void async_wait();
    // One pass: idle sessions, devices and voice participants, then the quantum expiry
    // posted to the server strand and the expiry of partial uploads posted to a worker; a
    // step that throws is logged and the others still run, and the next pass is always armed.
    void sweep();
    // The quantum expiry, on the server strand; what it throws is logged.
    void expire_quanta() const;

private:
    struct acceptor_state;
    // A handshake whose new user's row waits for another connection's lock.
    struct registration;

    std::shared_ptr<const server_tcp_machine_component> self() const;
    // Before the first connection, so that a user's uploads right after a start see what the
    // user kept before it; a failure is logged and the start goes on.
    void take_in_leftovers() const;
    void on_accept(const boost::system::error_code& ec, const std::shared_ptr<pqc_socket>& socket);
    void on_handshake(const boost::system::error_code& ec, std::string_view packet,
                      const std::shared_ptr<pqc_socket>& socket) const;
    void on_request(const boost::system::error_code& ec, std::string_view payload,
                    const std::shared_ptr<pqc_socket>& socket) const;
    // The rest of a handshake once its user is known (empty: refused), on the connection's
    // strand. Throws what the key components throw.
    void answer_handshake(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<entity>& user,
                          const std::string& peer, unsigned long long size) const;
    // A handshake that threw: the line, bounded as the users' reads when the database threw,
    // and the Exception reply.
    void handshake_failed(const std::shared_ptr<pqc_socket>& socket, const std::exception& e, const std::string& peer,
                          unsigned long long size) const;
    // Writes the new user's row and answers the handshake; while another connection holds the
    // lock, tries again from a timer on the connection's strand, pausing longer each time, until
    // the time a statement would have waited has passed or the server stops: the handshake then
    // fails as the busy statement did.
    void try_registration(const std::shared_ptr<registration>& pending) const;
    // Arms the next try; false when no time is left or the server stops.
    bool await_registration(const std::shared_ptr<registration>& pending) const;

    // The row of a user that get_user made, inserted, and the user entered in the user map:
    // the entity that serves the connection; the row's user when another handshake of the
    // keys inserted it first; empty when another row holds one of the keys. Waits for no lock
    // another connection holds: throws a busy sql_exception then, and what the database and
    // the key components throw.
    std::shared_ptr<entity> register_user(const std::shared_ptr<entity>& made) const;
    // A user entity made from the user's row, its access decided, entered in the user map;
    // or the map's entity of that user when another handshake entered one first.
    std::shared_ptr<entity> enter_user(const user_data& record) const;
    // Offers `made`, its access decided, to the user map: what then serves the connection.
    std::shared_ptr<entity> entered(const std::shared_ptr<entity>& made) const;

    std::unique_ptr<acceptor_state> acceptor_;
};

// Runs, when set, in each handshake whose user the map did not hold, once it decided the user's
// access and before it offers its entity to the map, on the handshake's thread: lets a test hold
// several handshakes of one user in the window before any of them enters the user's entity, or
// land a change of access there. An empty hook removes it. Any thread.
void set_user_entry_hook(std::function<void()> hook);
// Runs, when set, each time a handshake finds the database's lock held for its new user's row and
// arms its next try, on the handshake's thread: lets a test act while a handshake waits so. An
// empty hook removes it. Any thread.
void set_registration_wait_hook(std::function<void()> hook);
// Runs, when set, in each handshake whose entity just entered the user map, before it reads the
// access sets again, on the handshake's thread: lets a test serve another connection of the
// user by the access decided before. An empty hook removes it. Any thread.
void set_user_entered_hook(std::function<void()> hook);
// Runs, when set, in the handshake that ends admin mode to make its user the first
// administrator, once the user is in the admin set and before its file is written, on the
// handshake's thread: lets a test land a reload, a restart or another connection of the user
// in between. An empty hook removes it. Any thread.
void set_admin_mode_hook(std::function<void()> hook);

} // namespace tav
