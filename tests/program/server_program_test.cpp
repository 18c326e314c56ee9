// The server program itself: started on a free loopback port in a temporary root folder
// with admin mode and no terminal, reached with the project's own client, stopped with
// SIGTERM; then its exit status and log files. Also the exit statuses of the command line.
#include "command/server_fixture.h"
#include "core/eventually.h"
#include "core/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tav {
namespace {

#ifndef TAV_SERVER_PROGRAM
#error "the tests need the path of the server program"
#endif

// A port nobody listens on right now.
std::uint16_t free_port()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::tcp::v4(), 0});
    return acceptor.local_endpoint().port();
}

class program
{
public:
    // Standard input is /dev/null: the console sees its input end at once.
    explicit program(std::vector<std::string> args)
    {
        args.insert(args.begin(), TAV_SERVER_PROGRAM);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        EXPECT_EQ(posix_spawn(&pid_, TAV_SERVER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The exit status, or -1 when it did not exit normally.
    int wait_exit()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int stop()
    {
        kill(pid_, SIGTERM);
        return wait_exit();
    }

private:
    pid_t pid_ = 0;
};

std::string read_text(const std::string& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(server_program, serves_a_ping_refuses_a_stranger_and_stops_cleanly)
{
    test::temp_folder root;
    const std::uint16_t port = free_port();
    program server({"--folder", root.path().string(), "--port", std::to_string(port), "--admin", "--threads", "2"});

    // The program opens its listener once it has started; the client retries until then.
    test::test_client first;
    const bool connected = test::eventually([&] {
        try {
            first.connect(port);
            return first.socket && first.socket->is_open();
        } catch (const std::exception&) {
            return false;
        }
    });
    ASSERT_TRUE(connected);
    ASSERT_EQ(first.handshake(), 0);
    const auto response = first.ping();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, data_status::none);

    // The default server is private: a second user, neither admin nor whitelisted, is refused.
    test::test_client second;
    second.connect(port);
    EXPECT_EQ(second.handshake(), static_cast<std::uint8_t>(socket_error::invalid_access));

    EXPECT_EQ(server.stop(), 0);
    const std::string audit = read_text(root / "log/audit.log");
    EXPECT_NE(audit.find("|audit|Admin mode made "), std::string::npos) << audit;
    EXPECT_NE(audit.find("|audit|TCP Unauthorized, [::ffff:127.0.0.1]:"), std::string::npos) << audit;
    EXPECT_FALSE(read_text(root / "admin/admin.txt").empty());
    EXPECT_TRUE(read_text(root / "log/error.log").empty()) << read_text(root / "log/error.log");
}

TEST(server_program, exit_statuses_of_the_command_line)
{
    test::temp_folder root;
    const struct
    {
        std::vector<std::string> args;
        int status;
    } rows[] = {
        {{"--help"}, 0},
        {{"--version"}, 0},
        {{"--port", "70000"}, 2},
        {{"--no-such-option"}, 2},
        {{"--gateway", "host:x"}, 2},
        {{"--folder", root.path().string(), "--gateway_hash", "0OIl"}, 2},
        {{"--folder", "/proc/no-such-root"}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args.front());
        program run(row.args);
        EXPECT_EQ(run.wait_exit(), row.status);
    }
}

// The version is a whole line, so a shell prompt or a script reading it gets "1.2" alone.
TEST(server_program, version_ends_its_line)
{
    const auto owner = make_owner_entity();
    const char* args[] = {"tavrine_server", "--version"};
    std::ostringstream out, err;
    EXPECT_EQ(parse_command_line(owner, 2, args, out, err), exit_success);
    EXPECT_EQ(out.str(), "1.2\n");
    EXPECT_EQ(err.str(), "");
}

} // namespace
} // namespace tav
