// The real server in the bench process (owner entity, command line, TCP machine, dispatcher,
// SQLite file, content store) on a free loopback port, and a client of the project's own
// (handshake_socket) with keys of its own. Shared by the benches that talk to the server.
#pragma once

#include "load_server.h"

#include "program/command_line.h"
#include "program/owner_entity.h"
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
#include "message/text_data.h"
#include "net/handshake_socket.h"
#include "server/server_tcp_machine_component.h"
#include "server/server_udp_machine_component.h"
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
#include <vector>

namespace tav::bench {

inline std::string sha512(std::string_view bytes)
{
    sha512_hash digest;
    digest.update(bytes.data(), bytes.size());
    return digest.final();
}

// What a page of texts carries, to show a bench reads full records.
struct page_size
{
    std::size_t texts = 0;
    std::size_t files = 0;
    std::size_t mentions = 0;
    std::size_t quotes = 0;
};

inline page_size measure_page(const std::vector<std::shared_ptr<text_data>>& page)
{
    page_size size;
    for (const auto& text : page) {
        if (!text)
            continue;
        ++size.texts;
        size.files += text->files.size();
        size.mentions += text->mentions.size();
        size.quotes += text->quoted ? 1 : 0;
    }
    return size;
}

// The load server, with role 1 (which stands in for users without roles) allowed to post
// texts and keep notes, with files of any size.
inline load_server& the_server()
{
    static load_server instance;
    static const bool opened = [] {
        sql_connection_proxy lease;
        const auto permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
        sql_update_where(lease.get(), "role",
                         {{permissions | 0x80000, "permissions"},
                          {std::uint64_t{0}, "private_attachment_size"},
                          {std::uint64_t{0}, "file_size"}},
                         {std::uint64_t{1}, "id"});
        return true;
    }();
    (void)opened;
    return instance;
}

// The server's datagram endpoint, started once on a free port.
inline std::uint16_t udp_port()
{
    static const std::uint16_t port = [] {
        auto udp = the_server().owner()->get<server_udp_machine_component>();
        std::promise<void> bound;
        udp->async_start_with([&bound] { bound.set_value(); });
        bound.get_future().wait();
        return udp->local_port();
    }();
    return port;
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
