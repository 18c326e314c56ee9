#include "server/server_tcp_machine_component.h"

#include "core/clock.h"
#include "db/table/config_component.h"
#include "core/context_component.h"
#include "core/bounded_lines.h"
#include "core/entity.h"
#include "core/file_util.h"
#include "core/hex.h"
#include "core/log_format.h"
#include "core/paths_component.h"
#include "core/strand_component.h"
#include "core/test_hook.h"
#include "crypto/base58.h"
#include "crypto/dilithium_component.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/dilithium_verifier_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/ed25519_verifier_component.h"
#include "crypto/kyber_component.h"
#include "crypto/kyber_encrypter_component.h"
#include "crypto/key_lock.h"
#include "crypto/random.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_exception.h"
#include "db/sql_no_lock_wait.h"
#include "db/table/sql_util_component.h"
#include "db/table/user_table.h"
#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_type.h"
#include "message/user/user_data.h"
#include "net/async_socket_impl_state.h"
#include "net/endpoint_text.h"
#include "net/handshake_request_view.h"
#include "net/handshake_response.h"
#include "crypto/key_hash.h"
#include "net/pqc_socket.h"
#include "net/socket_session.h"
#include "server/arrival_watch.h"
#include "server/command_component.h"
#include "server/content_store.h"
#include "server/socket_session_map_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_admitted.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"
#include "server/user_whitelist_component.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <functional>
#include <sstream>
#include <utility>

namespace tav {

namespace {

// The kind of the lines of a handshake whose user could not be read or written.
constexpr std::string_view users_unread = "Users unread at a handshake";

constexpr std::size_t session_id_size = 4;

bool cancelled(const boost::system::error_code& ec)
{
    return ec == boost::asio::error::operation_aborted;
}

std::string type_text(const std::shared_ptr<data>& message)
{
    std::ostringstream out;
    out << data_type{message ? message->type : std::uint16_t{0}};
    return out.str();
}

// The user's name (escaped: the client chose it) and base-58 hash, as the refusal lines name
// a user.
std::pair<std::string, std::string> user_names(const std::shared_ptr<entity>& user)
{
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return {};
    return {log_escaped(profile->get_name()), profile->get_hash_base58()};
}

test_hook<> user_entry_hook;
test_hook<> user_entered_hook;
test_hook<> registration_wait_hook;
test_hook<> admin_mode_hook;

} // namespace

void set_user_entry_hook(std::function<void()> hook)
{
    user_entry_hook.set(std::move(hook));
}

void set_user_entered_hook(std::function<void()> hook)
{
    user_entered_hook.set(std::move(hook));
}

void set_registration_wait_hook(std::function<void()> hook)
{
    registration_wait_hook.set(std::move(hook));
}

void set_admin_mode_hook(std::function<void()> hook)
{
    admin_mode_hook.set(std::move(hook));
}

struct server_tcp_machine_component::acceptor_state
{
    explicit acceptor_state(boost::asio::io_context& io) : acceptor(io), retry(io) {}

    boost::asio::ip::tcp::acceptor acceptor;
    // Holds the next accept back after a shortage of descriptors.
    boost::asio::steady_timer retry;
};

struct server_tcp_machine_component::registration
{
    registration(const std::shared_ptr<pqc_socket>& socket, const std::shared_ptr<entity>& user, std::string peer,
                 unsigned long long size, std::chrono::milliseconds lock_wait)
        : socket(socket), user(user), peer(std::move(peer)), size(size),
          deadline(std::chrono::steady_clock::now() + lock_wait), timer(socket->get_state().strand)
    {
    }

    std::shared_ptr<pqc_socket> socket;
    // Made by get_user, its access decided.
    std::shared_ptr<entity> user;
    std::string peer;
    unsigned long long size;
    // No longer in all than a statement would have waited for the lock.
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds pause{1};
    // On the connection's strand, as the rest of its handshake.
    boost::asio::steady_timer timer;
};

server_tcp_machine_component::server_tcp_machine_component(const std::shared_ptr<entity>& owner)
    : server_machine_component(owner), acceptor_(std::make_unique<acceptor_state>(io_context_))
{
}

server_tcp_machine_component::~server_tcp_machine_component() = default;

std::shared_ptr<const server_tcp_machine_component> server_tcp_machine_component::self() const
{
    return std::static_pointer_cast<const server_tcp_machine_component>(shared_from_this());
}

void server_tcp_machine_component::open()
{
    auto& acceptor = acceptor_->acceptor;
    open_failure_.reset();
    try {
        const auto owner = get_entity();
        const auto config = entity::require<config_component>(owner);
        const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v6::any(), config->port);
        const std::string address = any_address(config->port);
        take_in_leftovers();
        constexpr std::string_view listener = "TCP listener";
        boost::system::error_code error;
        acceptor.open(endpoint.protocol(), error);
        check_open_step(error, listener, "open a socket for", address);
        acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
        check_open_step(error, listener, "set up its socket for", address);
        // Dual stack: IPv4 clients reach the same socket as mapped addresses.
        acceptor.set_option(boost::asio::ip::v6_only(false), error);
        check_open_step(error, listener, "set up its socket for", address);
        acceptor.bind(endpoint, error);
        check_open_step(error, listener, "bind", address);
        acceptor.listen(listen_backlog, error);
        check_open_step(error, listener, "listen on", address);
        accept();
        async_wait();
    } catch (const std::exception& e) {
        // Whoever started the machine tells it: a server that cannot listen must not run on.
        open_failure_ = e.what();
        boost::system::error_code ignored;
        acceptor.close(ignored);
    }
    // Whoever asked to be told hears that the machine is listening now, or never will.
    run_start_handler();
}

void server_tcp_machine_component::close()
{
    try {
        cancel_timer();
        acceptor_->retry.cancel();
        auto& acceptor = acceptor_->acceptor;
        if (acceptor.is_open()) {
            boost::system::error_code ignored;
            acceptor.close(ignored);
        }
        run_stop_handler();
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

std::uint16_t server_tcp_machine_component::local_port() const
{
    boost::system::error_code ec;
    const auto endpoint = acceptor_->acceptor.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void server_tcp_machine_component::accept()
{
    try {
        auto socket = std::make_shared<pqc_socket>(io_context_);
        auto machine = std::static_pointer_cast<server_tcp_machine_component>(shared_from_this());
        acceptor_->acceptor.async_accept(
            socket->get_socket_state().stream_socket,
            boost::asio::bind_executor(strand_, [machine, socket](const boost::system::error_code& ec) {
                machine->on_accept(ec, socket);
            }));
    } catch (const std::exception& e) {
        log_format(log_level::error, "TCP async_accept exception '%s'", e.what());
        // Posted, not called: a failure that repeats must not recurse.
        boost::asio::post(strand_, [machine = shared_from_this()] {
            std::static_pointer_cast<server_tcp_machine_component>(machine)->accept();
        });
    }
}

void server_tcp_machine_component::on_accept(const boost::system::error_code& ec,
                                              const std::shared_ptr<pqc_socket>& socket)
{
    // A closed acceptor ends the loop.
    if (cancelled(ec) || !acceptor_->acceptor.is_open())
        return;
    auto delay = std::chrono::milliseconds::zero();
    try {
        if (ec) {
            // Clients can cause these (a shortage of descriptors they hold, connections they
            // abort), and a shortage repeats every retry: bounded.
            log_bounded(log_level::error, "TCP async_accept error", "TCP async_accept error '%s' (from %s)",
                        ec.message(), endpoint_text(*socket));
            delay = accept_retry_delay(ec);
        } else {
            socket->accept();
            async_handshake(socket);
        }
    } catch (const std::exception& e) {
        log_format(log_level::error, "TCP async_accept exception '%s' (from %s)", e.what(), endpoint_text(*socket));
    }
    if (delay == std::chrono::milliseconds::zero()) {
        accept();
        return;
    }
    auto& retry = acceptor_->retry;
    retry.expires_after(delay);
    retry.async_wait(boost::asio::bind_executor(
        strand_, [machine = std::static_pointer_cast<server_tcp_machine_component>(shared_from_this())](
                     const boost::system::error_code& waited) {
            if (cancelled(waited) || !machine->acceptor_->acceptor.is_open())
                return;
            machine->accept();
        }));
}

std::chrono::milliseconds server_tcp_machine_component::accept_retry_delay(const boost::system::error_code& ec)
{
    namespace error = boost::asio::error;
    if (ec == error::no_descriptors || ec == boost::system::errc::too_many_files_open_in_system ||
        ec == error::no_buffer_space || ec == error::no_memory)
        return std::chrono::milliseconds(100);
    return std::chrono::milliseconds::zero();
}

void server_tcp_machine_component::async_write(const std::shared_ptr<pqc_socket>& socket, socket_error code) const
{
    socket->write(code, [socket](const boost::system::error_code& ec, std::size_t) {
        if (ec && !cancelled(ec))
            log_bounded(log_level::error, "TCP invalid async_write", "TCP invalid async_write '%s' to %s", ec.message(),
                        endpoint_text(*socket));
    });
}

bool server_tcp_machine_component::add_session(const std::shared_ptr<socket_session>& session) const
{
    if (!session->session_id.empty())
        return true;
    const auto sessions = entity::require<socket_session_map_component>(get_entity());
    auto lock = sessions->write_lock();
    // A stop drops the listed sessions under this lock once the machine is inactive: one
    // listed after that would be closed by nothing, and hold the stop while its client stays.
    if (!active())
        return false;
    while (session->session_id.empty()) {
        std::string id = random_bytes(session_id_size);
        if (sessions->find(id) != sessions->end())
            continue;
        sessions->emplace(id, session);
        session->session_id = std::move(id);
    }
    return true;
}

void server_tcp_machine_component::async_handshake(const std::shared_ptr<pqc_socket>& socket) const
{
    socket->time_limit = serve_time_limit;
    socket->read([machine = self(), socket](const boost::system::error_code& ec, std::string_view packet) {
        machine->on_handshake(ec, packet, socket);
    });
}

void server_tcp_machine_component::on_handshake(const boost::system::error_code& ec, std::string_view packet,
                                                 const std::shared_ptr<pqc_socket>& socket) const
{
    if (cancelled(ec))
        return;
    const auto size = static_cast<unsigned long long>(packet.size());
    const std::string peer = endpoint_text(*socket);
    // Each refusal is logged before its reply goes out: a client that sees it finds the line.
    // Anyone can connect and send anything, so the lines of refusals are bounded per kind.
    try {
        const handshake_request_view request(packet.size(), packet.data());
        if (!request.valid()) {
            log_bounded(log_level::error, "TCP invalid handshake request",
                        "TCP invalid handshake request from %s (%llu bytes)", peer, size);
            async_write(socket, socket_error::invalid_request);
            return;
        }
        if (!dilithium_verifier(request.dilithium_public_key())
                 .verify(request.signed_data(), request.dilithium_signature())) {
            log_bounded(log_level::error, "TCP invalid dilithium verification",
                        "TCP invalid dilithium verification from %s", peer);
            async_write(socket, socket_error::invalid_signature);
            return;
        }
        if (!ed25519_verifier(request.ed25519_public_key()).verify(request.signed_data(), request.ed25519_signature())) {
            log_bounded(log_level::error, "TCP invalid ed25519 verification", "TCP invalid ed25519 verification from %s",
                        peer);
            async_write(socket, socket_error::invalid_signature);
            return;
        }

        // The row of new keys is written apart: while another connection holds the database's
        // lock, the handshake tries again from a timer rather than hold this worker.
        std::shared_ptr<entity> made;
        const auto user = get_user(request, made);
        if (made) {
            const auto lock_wait = entity::require<sql_util_component>(get_entity())->lock_wait();
            try_registration(std::make_shared<registration>(socket, made, peer, size, lock_wait));
            return;
        }
        answer_handshake(socket, user, peer, size);
    } catch (const std::exception& e) {
        handshake_failed(socket, e, peer, size);
    }
}

void server_tcp_machine_component::answer_handshake(const std::shared_ptr<pqc_socket>& socket,
                                                     const std::shared_ptr<entity>& user, const std::string& peer,
                                                     unsigned long long size) const
{
    if (!user) {
        log_bounded(log_level::audit, "TCP Unauthorized", "TCP Unauthorized, %s, %llu", peer, size);
        async_write(socket, socket_error::invalid_access);
        return;
    }

    std::string cipher_text;
    const std::string secret = entity::require<kyber_encrypter_component>(user)->encapsulate(cipher_text);
    if (secret.empty() || cipher_text.empty()) {
        log_bounded(log_level::error, "TCP invalid kyber cipher_text", "TCP invalid kyber cipher_text from %s", peer);
        async_write(socket, socket_error::invalid_key);
        return;
    }

    auto session = std::make_shared<socket_session>(user, secret.data(), secret.size());
    session->connection = socket;
    if (!add_session(session)) {
        socket->close();
        return;
    }

    const auto owner = get_entity();
    // The server's keys stay the same while this response is signed and filled.
    const auto hold = read_key_lock();
    const auto dilithium = entity::require<dilithium_component>(owner);
    const auto ed25519 = entity::require<ed25519_component>(owner);
    const auto kyber = entity::require<kyber_component>(owner);
    auto response = std::make_shared<handshake_response>();
    response->set_session_id(session->session_id);
    response->set_dilithium_public_key(dilithium->public_key());
    response->set_ed25519_public_key(ed25519->public_key());
    response->set_kyber_cipher_text(cipher_text);
    response->set_kyber_public_key(kyber->public_key());
    response->set_dilithium_signature(dilithium->sign(response->signed_data()));
    response->set_ed25519_signature(ed25519->sign(response->signed_data()));

    const std::string_view bytes = response->data();
    socket->write(bytes.data(), bytes.size(),
                  [machine = self(), socket, user, session, response, secret](const boost::system::error_code& write_ec,
                                                                              std::size_t) {
                      if (cancelled(write_ec))
                          return;
                      if (write_ec) {
                          // The client left before its answer: anyone can do that at will.
                          log_bounded(log_level::error, "TCP invalid handshake response",
                                      "TCP invalid handshake response '%s' to %s", write_ec.message(),
                                      endpoint_text(*socket));
                          return;
                      }
                      socket->session_id = session->session_id;
                      socket->session_entity = user;
                      socket->set_key(secret);
                      machine->async_read(socket);
                  });
}

void server_tcp_machine_component::handshake_failed(const std::shared_ptr<pqc_socket>& socket,
                                                     const std::exception& e, const std::string& peer,
                                                     unsigned long long size) const
{
    const bounded_lines failing(dynamic_cast<const sql_exception*>(&e) ? users_unread : std::string_view());
    log_format(log_level::error, "TCP async_read exception '%s' from %s (%llu bytes)", e.what(), peer, size);
    async_write(socket, socket_error::exception);
}

void server_tcp_machine_component::try_registration(const std::shared_ptr<registration>& pending) const
{
    try {
        std::shared_ptr<entity> user;
        try {
            user = register_user(pending->user);
        } catch (const sql_exception& e) {
            if (!e.busy() || !await_registration(pending))
                throw;
            return;
        }
        answer_handshake(pending->socket, user, pending->peer, pending->size);
    } catch (const std::exception& e) {
        handshake_failed(pending->socket, e, pending->peer, pending->size);
    }
}

bool server_tcp_machine_component::await_registration(const std::shared_ptr<registration>& pending) const
{
    // A stop does not wait for someone else's lock to end.
    const auto owner = get_entity();
    const auto context = owner ? owner->find<context_component>() : nullptr;
    const auto now = std::chrono::steady_clock::now();
    if (now >= pending->deadline || (context && context->draining()))
        return false;
    pending->timer.expires_at(std::min(now + pending->pause, pending->deadline));
    pending->pause = std::min(pending->pause * 2, max_registration_pause);
    pending->timer.async_wait([machine = self(), pending](const boost::system::error_code& ec) {
        if (!ec)
            machine->try_registration(pending);
    });
    registration_wait_hook.run();
    return true;
}

std::shared_ptr<entity> server_tcp_machine_component::get_user(const handshake_request_view& request,
                                                               std::shared_ptr<entity>& made) const
{
    const auto owner = get_entity();
    const auto users = entity::require<user_map_component>(owner);
    const std::string hash = make_key_hash(request.dilithium_public_key(), request.ed25519_public_key(),
                                           request.kyber_public_key());

    if (auto known = users->get_by_hash(hash))
        return authorized(known) ? known : nullptr;

    const user_keys keys{request.dilithium_public_key(), request.ed25519_public_key(), request.kyber_public_key()};
    // While the database is out of reach every handshake of new keys fails here, and new keys
    // cost a client next to nothing: the database's lines count as one bounded kind.
    const auto record = [&] {
        const bounded_lines reading(users_unread);
        return user_get_by_keys(keys);
    }();
    if (record)
        return enter_user(*record);

    auto user = make_user_entity(owner);
    const auto profile = user->get<user_component>();
    user->get<dilithium_verifier_component>()->set_public_key(request.dilithium_public_key());
    user->get<ed25519_verifier_component>()->set_public_key(request.ed25519_public_key());
    user->get<kyber_encrypter_component>()->set_public_key(request.kyber_public_key());
    profile->created = static_cast<std::uint64_t>(system_milliseconds());
    profile->hash = hash;
    profile->modified = profile->created;

    if (check_access(user))
        made = user;
    return nullptr;
}

std::shared_ptr<entity> server_tcp_machine_component::register_user(const std::shared_ptr<entity>& made) const
{
    const auto profile = entity::require<user_component>(made);
    const user_keys keys{entity::require<dilithium_verifier_component>(made)->public_key(),
                         entity::require<ed25519_verifier_component>(made)->public_key(),
                         entity::require<kyber_encrypter_component>(made)->public_key()};
    std::uint64_t id = 0;
    std::shared_ptr<user_data> record;
    {
        const bounded_lines writing(users_unread);
        sql_connection_proxy lease;
        // The handshake tries again while another holds the lock: no worker waits it out.
        const sql_no_lock_wait unwaited(lease.get());
        id = user_insert(lease.get(), keys, profile->hash, profile->is_active(), profile->created);
        // Another handshake of these keys registered them first: the row holding all three is
        // this user's. A key that another row holds is a conflict, never a match, so a client
        // can never be handed another user's row by presenting one of its keys.
        if (id == 0)
            record = user_get_by_keys(lease.get(), keys);
    }
    if (record)
        return enter_user(*record);
    if (id == 0) {
        // Keys another row holds, which any client can present again and again.
        log_bounded(log_level::error, "Unable to insert user", "Unable to insert user: %s",
                    profile->get_hash_base58());
        return nullptr;
    }
    profile->id = id;
    return entered(made);
}

std::shared_ptr<entity> server_tcp_machine_component::enter_user(const user_data& record) const
{
    const auto owner = get_entity();
    auto user = make_user_entity(owner);
    user->load(record);
    if (!check_access(user))
        return nullptr;
    const auto served = entered(user);
    if (served)
        served->get<user_component>()->update();
    return served;
}

std::shared_ptr<entity> server_tcp_machine_component::entered(const std::shared_ptr<entity>& made) const
{
    user_entry_hook.run();
    const auto in_map = entity::require<user_map_component>(get_entity())->add_or_get(made);
    // A concurrent handshake of the same user entered its entity first: that one serves this
    // connection too, as it would have had this handshake come a moment later, so a change of
    // the user's access reaches every connection. Its flags, not the ones just decided, rule.
    if (in_map && in_map != made)
        return authorized(in_map) ? in_map : nullptr;
    if (!in_map)
        return nullptr;
    user_entered_hook.run();
    // A change of access that came after check_access read the sets looked for the user in the
    // map before it was there: the sets, changed before that look, say it now.
    const auto owner = get_entity();
    const auto profile = entity::require<user_component>(made);
    const auto config = owner->get<config_component>();
    const bool was_admin = profile->is_admin();
    const bool was_spared = was_admin || profile->is_whitelisted();
    const bool was_admitted = user_admitted(*profile, config.get());
    const auto admins = entity::require<user_admin_set_component>(owner);
    const bool admin = admins->contains(profile->hash);
    // Pending before the flag goes: see follow_access_reload.
    if (was_admin && !admin)
        admins->begin_demotion(profile->id);
    profile->set_admin(admin);
    const auto whitelist = owner->get<user_whitelist_component>();
    profile->set_whitelisted(whitelist && whitelist->contains(profile->hash));
    const auto blacklist = owner->get<user_blacklist_component>();
    profile->set_blacklisted(blacklist && blacklist->contains(profile->hash));
    // Another handshake may have found the entity in the map meanwhile and served its
    // connection by the flags decided before: what this look takes from it (the user, or a
    // client of it that the flags spared from a ban) ends as a change of access ends it.
    const bool demoted = was_admin && !profile->is_admin();
    const bool spared = profile->is_admin() || profile->is_whitelisted();
    const auto commands = owner->get<command_component>();
    if (commands && (demoted || (was_spared && !spared) || (was_admitted && !user_admitted(*profile, config.get()))))
        commands->access_reloaded(demoted ? std::vector{made} : std::vector<std::shared_ptr<entity>>{});
    else if (demoted)
        admins->end_demotion(profile->id);
    return authorized(made) ? made : nullptr;
}

bool server_tcp_machine_component::check_access(const std::shared_ptr<entity>& user) const
{
    const auto owner = get_entity();
    const auto profile = entity::require<user_component>(user);
    const auto admins = entity::require<user_admin_set_component>(owner);
    const auto config = entity::require<config_component>(owner);

    if (admins->contains(profile->hash)) {
        profile->set_admin(true);
        return true;
    }

    // One atomic step clears admin mode; only the handshake that saw it set acts on it, so
    // two concurrent handshakes can never both become the administrator. Another connection of
    // the user that asks meanwhile finds it in the set, added before its file is written.
    bool made_now = false;
    const bool made = admins->make_by_admin_mode(
        profile->hash, [&] { return (config->flags.fetch_and(~config_flags::admin) & config_flags::admin) != 0; },
        [&] {
            made_now = true;
            admin_mode_hook.run();
            try {
                const auto paths = entity::require<paths_component>(owner);
                write_file(path(paths->admin_folder) / "admin.txt", profile->get_hash_base58());
            } catch (const std::exception& e) {
                log_exception(log_level::error, e);
            }
        });
    if (made) {
        profile->set_admin(true);
        // Once the make is over: a slow audit log holds no other handshake.
        if (made_now)
            log_format(log_level::audit, "Admin mode made %s an administrator", profile->get_hash_base58());
        return true;
    }

    if (const auto whitelist = owner->get<user_whitelist_component>(); whitelist && whitelist->contains(profile->hash)) {
        profile->set_whitelisted(true);
        return true;
    }
    if (config->is_private())
        return false;

    const auto blacklist = owner->get<user_blacklist_component>();
    const bool blacklisted = blacklist && blacklist->contains(profile->hash);
    profile->set_blacklisted(blacklisted);
    return !blacklisted;
}

void server_tcp_machine_component::async_read(const std::shared_ptr<pqc_socket>& socket) const
{
    socket->time_limit = std::chrono::nanoseconds::zero();
    socket->read([machine = self(), socket](const boost::system::error_code& ec, std::string_view payload) {
        machine->on_request(ec, payload, socket);
    });
}

void server_tcp_machine_component::on_request(const boost::system::error_code& ec, std::string_view payload,
                                               const std::shared_ptr<pqc_socket>& socket) const
{
    if (cancelled(ec))
        return;
    const auto size = static_cast<unsigned long long>(payload.size());
    if (ec) {
        // An empty payload is the peer going away: nothing worth a line.
        if (size != 0)
            log_format(log_level::error, "TCP invalid request '%s' from %s (%llu bytes)", ec.message(),
                       endpoint_text(*socket), size);
        // Nothing reads this connection again: give its descriptor back now rather than when
        // the sweep drops the session, or clients that come and go can use them all up.
        socket->close();
        return;
    }
    if (size == 0) {
        socket->close();
        return;
    }

    // A request refused before any command saw it is never answered and the connection reads
    // no further: close it now, so the client learns at once and the descriptor is free.
    try {
        socket->time_limit = serve_time_limit;
        const auto user = socket->session_entity;
        if (!authorized(user)) {
            const auto [name, hash] = user_names(user);
            // Each of the user's connections may ask, and a user may hold any number.
            log_bounded(log_level::audit, "TCP Unauthorized", "TCP Unauthorized, %s, %s, %s, %llu", endpoint_text(*socket),
                        name, hash, size);
            refuse(socket, socket_error::invalid_access);
            return;
        }

        // A response or notify frame from a client is no request: nothing would answer it.
        const auto message = make_data(payload);
        if (!message || message->invalid() || !message->is_kind(data_kind::request)) {
            log_bounded(log_level::error, "TCP invalid data", "TCP invalid data '%s' from %s (%llu bytes)",
                        type_text(message), endpoint_text(*socket), size);
            socket->close();
            return;
        }
        message->validate();

        const auto profile = user->get<user_component>();
        if (is_banned(message->sender_id, profile.get())) {
            const auto [name, hash] = user_names(user);
            log_bounded(log_level::audit, "TCP Banned", "TCP Banned, %s, %s, %s, %s, %llu",
                        to_hex(&message->sender_id, sizeof message->sender_id), endpoint_text(*socket), name, hash,
                        size);
            refuse(socket, socket_error::invalid_access);
            return;
        }

        // A change in flight that walked the connected without this user asks about it before
        // the request reads what the change may take.
        if (profile)
            arrival_watch::arriving(profile->id);
        // A removal of the user that comes while the request is served is not undone by it.
        const auto removals = profile ? profile->removals() : 0;
        // Nothing routes it: no command answers, so the connection would read no further.
        if (!entity::require<command_component>(get_entity())->execute_tcp(user, socket, message)) {
            socket->close();
            return;
        }
        profile->update_since(removals);
        if (const auto session = get_session(socket->session_id))
            session->update();
    } catch (const std::exception& e) {
        // Mostly a frame that does not unpack: the client's to send again at will.
        log_bounded(log_level::error, "TCP async_read exception while serving",
                    "TCP async_read exception '%s' from %s (%llu bytes)", e.what(), endpoint_text(*socket), size);
        socket->close();
    }
}

void server_tcp_machine_component::refuse(const std::shared_ptr<pqc_socket>& socket, socket_error code) const
{
    socket->write(code, [socket](const boost::system::error_code& ec, std::size_t) {
        if (ec && !cancelled(ec))
            log_bounded(log_level::error, "TCP invalid async_write", "TCP invalid async_write '%s' to %s", ec.message(),
                        endpoint_text(*socket));
        socket->close();
    });
}

void server_tcp_machine_component::async_wait()
{
    auto machine = std::static_pointer_cast<server_tcp_machine_component>(shared_from_this());
    // Setting the expiry cancels a wait still pending; its completion sees the cancellation.
    timer_.expires_after(sweep_period);
    timer_.async_wait(boost::asio::bind_executor(strand_, [machine](const boost::system::error_code& ec) {
        // A closed machine runs no pass, even when its timer had already fired.
        if (cancelled(ec) || !machine->acceptor_->acceptor.is_open())
            return;
        machine->sweep();
    }));
}

void server_tcp_machine_component::sweep()
{
    const auto owner = get_entity();
    const auto idle = idle_nanoseconds.load();
    // One failing step must not stop the others, nor the sweeping for good.
    const auto step = [](auto&& run) {
        try {
            run();
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    };
    step([&] { sweep_sessions(owner, system_nanoseconds(), idle); });
    step([&] { sweep_devices(owner, system_nanoseconds(), idle); });
    step([&] {
        if (const auto commands = owner ? owner->get<command_component>() : nullptr)
            commands->sweep_voice(system_nanoseconds(), idle);
    });
    step([&] {
        boost::asio::post(find_strand(owner), [machine = self()] { machine->expire_quanta(); });
    });
    // On a worker, off every strand: it removes files (and lists "tmp" while no start could).
    step([&] {
        const auto store = owner->get<content_store>();
        if (!store)
            return;
        boost::asio::post(find_io_context(owner), [store, now = system_nanoseconds()] {
            try {
                store->expire_partials(now);
            } catch (const std::exception& e) {
                log_exception(log_level::error, e);
            }
        });
    });
    step([&] { async_wait(); });
}

void server_tcp_machine_component::take_in_leftovers() const
{
    const auto owner = get_entity();
    const auto store = owner ? owner->get<content_store>() : nullptr;
    if (!store)
        return;
    // A start that cannot list "tmp" still serves; the sweep tries the listing again.
    try {
        store->take_in_leftovers(system_nanoseconds());
    } catch (const std::exception& e) {
        log_exception(log_level::error, e);
    }
}

void server_tcp_machine_component::expire_quanta() const
{
    try {
        tav::expire_quanta(system_milliseconds());
    } catch (const std::exception& e) {
        // Another's lock held the pass back: the next one does what it left.
        if (!sql_busy(e))
            log_exception(log_level::error, e);
    }
}

} // namespace tav
