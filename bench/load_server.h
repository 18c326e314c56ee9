// The real server (owner entity, command line, TCP machine, dispatcher, SQLite file) in the
// benchmark's own process, public, on a free loopback port in a temporary folder. In admin
// mode every user who joins is an administrator.
#pragma once

#include "program/command_line.h"
#include "program/owner_entity.h"
#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/strand_component.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "db/table/config_component.h"
#include "server/server_tcp_machine_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_ban_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_whitelist_component.h"

#include <boost/asio/post.hpp>
#include <boost/filesystem/operations.hpp>

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace tav::bench {

class load_server
{
public:
    explicit load_server(bool admin_mode = false) : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-load-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(folder_);
        owner_ = make_owner_entity();
        global_entity = owner_;
        const std::string root = folder_.string();
        std::vector<const char*> args = {"tavrine_server", "--folder", root.c_str()};
        if (admin_mode)
            args.push_back("--admin");
        std::ostringstream out, err;
        if (parse_command_line(owner_, static_cast<int>(args.size()), args.data(), out, err))
            throw std::runtime_error(err.str());
        auto config = owner_->get<config_component>();
        config->set_private(false);
        config->port = 0;
        owner_->get<context_component>()->start();
        owner_->get<user_admin_set_component>()->start();
        owner_->get<user_ban_set_component>()->start();
        owner_->get<user_blacklist_component>()->start();
        owner_->get<user_whitelist_component>()->start();
        auto machine = owner_->get<server_tcp_machine_component>();
        std::promise<void> listening;
        machine->async_start_with([&listening] { listening.set_value(); });
        listening.get_future().wait();
        port = machine->local_port();
    }

    // Milliseconds until a task posted to the server strand now runs.
    double strand_drain_ms()
    {
        std::promise<void> ran;
        const auto start = std::chrono::steady_clock::now();
        boost::asio::post(owner_->get<strand_component>()->get_strand(), [&ran] { ran.set_value(); });
        ran.get_future().wait();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }

    const std::shared_ptr<owner_entity>& owner() const { return owner_; }

    std::uint16_t port = 0;

private:
    boost::filesystem::path folder_;
    std::shared_ptr<owner_entity> owner_;
};

// The program's one load server in admin mode: the first user to join is its administrator.
inline load_server& admin_load_server()
{
    static load_server instance(/*admin_mode=*/true);
    return instance;
}

// Runs SQL (one statement or several) on a lease of the running server's database.
inline void run_sql(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

// The program's one load server, its database seeded with `seed_sql` by the first call.
inline load_server& seeded_load_server(const char* seed_sql)
{
    static load_server instance;
    static std::once_flag seeded;
    std::call_once(seeded, [seed_sql] {
        sql_connection_proxy lease;
        lease->execute(seed_sql);
    });
    return instance;
}

} // namespace tav::bench
