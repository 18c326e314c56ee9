// The real server in the bench process (owner entity, command line, TCP machine, dispatcher,
// SQLite file, content store) on a free loopback port, and a client of the project's own
// (handshake_socket) with keys of its own. Shared by the benches that talk to the server.
#pragma once

#include "command/command_line.h"
#include "command/owner_entity.h"
#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/shared_entity.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/hash_impl.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "db/table/config_component.h"
#include "message/data.h"
#include "message/data_factory.h"
#include "net/handshake_socket.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/filesystem/operations.hpp>

#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace tav::bench {

inline std::string sha512(std::string_view bytes)
{
    sha512_hash digest;
    digest.update(bytes.data(), bytes.size());
    return digest.final();
}

class server
{
public:
    server() : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-store-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(folder_);
        owner = make_owner_entity();
        global_entity = owner;
        const std::string root = folder_.string();
        const char* args[] = {"tavrine_server", "--folder", root.c_str()};
        std::ostringstream out, err;
        if (parse_command_line(owner, 3, args, out, err))
            throw std::runtime_error(err.str());
        auto config = owner->get<config_component>();
        config->set_private(false);
        config->port = 0;
        owner->get<context_component>()->start();
        owner->get<user_admin_set_component>()->start();
        owner->get<user_ban_set_component>()->start();
        owner->get<user_blacklist_component>()->start();
        owner->get<user_whitelist_component>()->start();
        auto machine = owner->get<server_tcp_machine_component>();
        std::promise<void> listening;
        machine->async_start_with([&listening] { listening.set_value(); });
        listening.get_future().wait();
        port = machine->local_port();
        // Role 1 stands in for users without roles: let it post texts of any size.
        sql_connection_proxy lease;
        const auto permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
        sql_update_where(lease.get(), "role",
                         {{permissions | 0x80000, "permissions"}, {std::uint64_t{0}, "private_attachment_size"}},
                         {std::uint64_t{1}, "id"});
    }

    std::shared_ptr<owner_entity> owner;
    std::uint16_t port = 0;

private:
    boost::filesystem::path folder_;
};

inline server& the_server()
{
    static server instance;
    return instance;
}

class client
{
public:
    client() : guard_(io_.get_executor()), thread_([this] { io_.run(); })
    {
        keys_ = std::make_shared<shared_entity>();
        keys_->add<dilithium_component>()->generate();
        keys_->add<ed25519_component>()->generate();
        keys_->add<kyber_component>()->generate();
        socket = std::make_shared<handshake_socket>(io_);
        if (!socket->open("127.0.0.1", the_server().port))
            throw std::runtime_error("connect");
        socket->handshake(keys_);
    }
    ~client()
    {
        socket->close();
        guard_.reset();
        io_.stop();
        thread_.join();
        // Before the event loop it is bound to.
        socket.reset();
    }

    template <class T>
    std::shared_ptr<T> ask(const data& request)
    {
        return std::dynamic_pointer_cast<T>(make_data(socket->write_read(request.serialize())));
    }

    template <class T>
    std::shared_ptr<T> read_as()
    {
        return std::dynamic_pointer_cast<T>(make_data(socket->read()));
    }

    std::shared_ptr<handshake_socket> socket;

private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
    std::thread thread_;
    std::shared_ptr<shared_entity> keys_;
};

} // namespace tav::bench
