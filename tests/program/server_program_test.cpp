// The server program itself: started on a free loopback port in a temporary root folder
// with admin mode and no terminal, reached with the project's own client, stopped with
// SIGTERM; then its exit status and log files. Also the exit statuses of the command line.
#include "command/server_fixture.h"
#include "core/eventually.h"
#include "core/temp_folder.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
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

// Standard input and output of the program: descriptors of the test's, or /dev/null (-1).
struct standard_streams
{
    int input = -1;
    int output = -1;
};

class program
{
public:
    // By default standard input is /dev/null: the console sees its input end at once.
    explicit program(std::vector<std::string> args, standard_streams streams = {})
    {
        args.insert(args.begin(), TAV_SERVER_PROGRAM);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.input >= 0)
            posix_spawn_file_actions_adddup2(&actions, streams.input, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (streams.output >= 0)
            posix_spawn_file_actions_adddup2(&actions, streams.output, 1);
        else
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
    // The exit status after the signal, or nullopt when the program is still running once
    // the patience is spent (it is then killed).
    std::optional<int> stop_within(int signal, std::chrono::seconds patience)
    {
        kill(pid_, signal);
        const bool exited = test::eventually([&] {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_)
                return false;
            pid_ = 0;
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }, patience);
        if (!exited)
            return std::nullopt;
        return exit_status_;
    }

private:
    pid_t pid_ = 0;
    int exit_status_ = -1;
};

// The same descriptor moved above the standard ones, closed on exec: the test process may
// run without standard input, and the spawn's renumbering must not overwrite one of its
// descriptors with another.
int lifted(int descriptor)
{
    if (descriptor < 0)
        return descriptor;
    const int moved = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    ::close(descriptor);
    return moved;
}

// Reads the descriptor into `got` until done(got) holds; false once the patience is spent
// or the descriptor has ended first.
template <typename Done>
bool read_until(int descriptor, std::string& got, Done done, std::chrono::seconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done(got)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd wait{descriptor, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left.count())) != 1)
            return false;
        char chunk[1024];
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count <= 0)
            return false;
        got.append(chunk, static_cast<std::size_t>(count));
    }
    return true;
}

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

// The console waits for a line at a terminal, or on a pipe whose writer holds it open and
// says nothing: a stop signal still ends the server at once. A terminal's console writes to
// the terminal; the pipe's to a second pipe. The prompt after the information screen shows
// that the console has gone to wait for its line.
TEST(server_program, a_stop_signal_ends_the_server_while_the_console_waits_for_a_line)
{
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "Ctrl-C at a terminal" : "SIGTERM with a silent pipe");
        int input = -1;
        int output = -1;
        int test_end = -1; // where the test reads the console
        int writer = -1;   // the held writer of the input pipe
        if (terminal) {
            ASSERT_EQ(::openpty(&test_end, &input, nullptr, nullptr, nullptr), 0);
        } else {
            int in_pipe[2];
            int out_pipe[2];
            ASSERT_EQ(::pipe(in_pipe), 0);
            ASSERT_EQ(::pipe(out_pipe), 0);
            input = in_pipe[0];
            writer = lifted(in_pipe[1]);
            test_end = lifted(out_pipe[0]);
            output = lifted(out_pipe[1]);
        }
        input = lifted(input);
        test_end = lifted(test_end);
        if (terminal)
            output = input;

        test::temp_folder root;
        const std::uint16_t port = free_port();
        program server({"--folder", root.path().string(), "--port", std::to_string(port), "--threads", "2"},
                       {input, output});
        std::string shown;
        const bool prompted = read_until(
            test_end, shown,
            [](const std::string& text) {
                const auto hint = text.find("(Press '?' for help)");
                return hint != std::string::npos && text.find(": ", hint) != std::string::npos;
            },
            std::chrono::seconds(60));
        ASSERT_TRUE(prompted) << shown;

        EXPECT_EQ(server.stop_within(terminal ? SIGINT : SIGTERM, std::chrono::seconds(10)), std::optional<int>(0));
        EXPECT_TRUE(read_text(root / "log/error.log").empty()) << read_text(root / "log/error.log");
        for (const int descriptor : {input, terminal ? -1 : output, test_end, writer})
            if (descriptor >= 0)
                ::close(descriptor);
    }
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
