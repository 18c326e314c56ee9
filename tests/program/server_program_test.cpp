// The server program itself: started on a free loopback port in a temporary root folder
// with admin mode and no terminal, reached with the project's own client, stopped with
// SIGTERM; then its exit status and log files. Also the exit statuses of the command line.
#include "command/server_fixture.h"
#include "core/async_result.h"
#include "core/file_util.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "crypto/key_hash.h"
#include "core/eventually.h"
#include "core/fatal_exception.h"
#include "core/temp_folder.h"
#include "db/sqlite/sqlite_connection.h"
#include "db/table/sql_schema.h"
#include "db/table/user_table.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "net/free_port.h"
#include "server/access_folder.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <utility>

extern char** environ;

namespace tav {
namespace {

#ifndef TAV_SERVER_PROGRAM
#error "the tests need the path of the server program"
#endif

// Standard input, output and error of the program: descriptors of the test's; by default (-1)
// /dev/null for input and, for output and error, files of the program's own; or none (closed, as
// `<&-` leaves it).
struct standard_streams
{
    static constexpr int closed = -2;

    int input = -1;
    int output = -1;
    int error = -1;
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

// A port is free when picked, yet where it lies inside the system's ephemeral range another
// socket's bind or connect may take it before the server a test starts binds it, which ends
// the start saying so. Such a start is tried again on another pick, this many tries in all, as
// scripts/services does for its servers; a slow start is waited for as long as ever. Nor is a
// start waited for by connecting to the port: until the server listens, such a connection may
// be given the port as its own end, and is then made to itself.
constexpr int start_tries = 5;
// How long a start of the program is waited for, to serve or to end: a first start makes its
// keys and database, and on a loaded machine under the sanitizers that has taken over 20 s.
// Only a start that fails waits it out.
constexpr std::chrono::seconds start_patience{60};

enum class start_try { serving, port_taken, failed };

// Whether what a start said is that another socket held its port: the bind of its listener or
// of its UDP socket.
bool said_port_taken(std::string_view said, std::uint16_t port)
{
    return said.find(" could not bind [::]:" + std::to_string(port) + " (Address already in use)") !=
           std::string_view::npos;
}

// What picks the ports: test::free_port when empty.
using port_pick = std::function<std::uint16_t()>;

// Runs start(port) on picked ports until a try serves, a new pick after each port taken. The
// port it serves on; 0 when a try failed otherwise (start added the failure) or every pick was
// taken.
std::uint16_t on_a_picked_port(const std::function<start_try(std::uint16_t)>& start, const port_pick& pick = {})
{
    for (int tried = 0; tried < start_tries; ++tried) {
        const auto port = pick ? pick() : test::free_port();
        switch (start(port)) {
        case start_try::serving:
            return port;
        case start_try::failed:
            return 0;
        case start_try::port_taken:
            break;
        }
    }
    ADD_FAILURE() << "another socket took the picked port before the server bound it, " << start_tries
                  << " picks in a row";
    return 0;
}

class program
{
public:
    // By default standard input is /dev/null: the console sees its input end at once. A
    // launcher (a program with its arguments) runs the server program in its place.
    explicit program(std::vector<std::string> args, standard_streams streams = {},
                     std::vector<std::string> launcher = {})
    {
        // Kept to be read: what it shows and what it says, also of a start that failed. The
        // test's own file for standard error is read through a descriptor of its own.
        if (streams.output == -1)
            streams.output = shown_ = own_file();
        error_closed_ = streams.error == standard_streams::closed;
        if (streams.error == -1) {
            streams.error = said_ = own_file();
        } else if (struct stat given; streams.error >= 0 && ::fstat(streams.error, &given) == 0 && S_ISREG(given.st_mode)) {
            said_ = lifted(::open(("/proc/self/fd/" + std::to_string(streams.error)).c_str(), O_RDONLY | O_CLOEXEC));
        }
        args.insert(args.begin(), TAV_SERVER_PROGRAM);
        args.insert(args.begin(), launcher.begin(), launcher.end());
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const auto give = [&](int stream, int descriptor, int null_mode) {
            if (descriptor >= 0)
                posix_spawn_file_actions_adddup2(&actions, descriptor, stream);
            else if (descriptor == standard_streams::closed)
                posix_spawn_file_actions_addclose(&actions, stream);
            else
                posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", null_mode, 0);
        };
        give(0, streams.input, O_RDONLY);
        give(1, streams.output, O_WRONLY);
        give(2, streams.error, O_WRONLY);
        // SIGPIPE as a shell leaves it, not ignored as the test's console may have it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        EXPECT_EQ(posix_spawn(&pid_, argv.front(), &actions, &attributes, argv.data(), environ), 0);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~program()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (const int file : {shown_, said_})
            if (file >= 0)
                ::close(file);
    }
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    pid_t pid() const { return pid_; }

    // What it wrote to standard output, or to standard error, where either went to a file: its
    // own, or for standard error the test's. Empty otherwise.
    std::string shown() const { return text_of(shown_); }
    std::string said() const { return text_of(said_); }

    // The exit status, or -1 when it did not exit normally.
    int wait_exit()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return exit_status_;
    }
    // The exit status once the program has ended, nullopt while it runs; not waiting.
    std::optional<int> ended()
    {
        if (pid_ > 0) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) != pid_)
                return std::nullopt;
            pid_ = 0;
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exit_status_;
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
        return exit_within(patience);
    }
    // The exit status, or nullopt when the program still runs once the patience is spent.
    std::optional<int> exit_within(std::chrono::seconds patience)
    {
        if (!test::eventually([&] { return ended().has_value(); }, patience))
            return std::nullopt;
        return exit_status_;
    }

    // One try of a start on the port, as scripts/services' wait_for: serving once ready() holds
    // while the program runs, within the patience (each ready() may take a moment); port_taken
    // when it ended with status 1, saying that another socket held the port (or, its standard
    // error closed, so that it could say nothing, while another socket still holds it); else
    // failed, with what it came to and what it said (beside its standard error, what also_said()
    // gives: the console's output, where its errors may go) added as a failure.
    template <typename Ready>
    start_try serving_on(std::uint16_t port, Ready ready, std::chrono::milliseconds patience,
                         const std::function<std::string()>& also_said = {})
    {
        std::optional<int> status;
        if (test::eventually([&] { return (status = ended()) || ready(); }, patience) && !status)
            return start_try::serving;
        const auto text = said() + (also_said ? also_said() : std::string());
        if (status == 1 && (error_closed_ ? test::port_held(port) : said_port_taken(text, port)))
            return start_try::port_taken;
        ADD_FAILURE() << "the server did not serve on port " << port << ": "
                      << (status ? "it ended with status " + std::to_string(*status) : std::string("still starting"))
                      << "; it said: " << text;
        return start_try::failed;
    }

private:
    // A file for an output of the program's, unnamed at once: it goes with its last descriptor.
    static int own_file()
    {
        auto name = (std::filesystem::temp_directory_path() / "tavrine-program-XXXXXX").string();
        const int file = lifted(::mkostemp(name.data(), O_CLOEXEC));
        EXPECT_GE(file, 0) << name << ": " << std::strerror(errno);
        ::unlink(name.c_str());
        return file;
    }
    static std::string text_of(int file)
    {
        std::string text;
        char chunk[4096];
        for (ssize_t count; file >= 0 && (count = ::pread(file, chunk, sizeof chunk, std::ssize(text))) > 0;)
            text.append(chunk, static_cast<std::size_t>(count));
        return text;
    }

    pid_t pid_ = 0;
    int exit_status_ = -1;
    int shown_ = -1;
    int said_ = -1;
    bool error_closed_ = false;
};

// Reads the descriptor into `got` until done(got) holds; false once the patience is spent
// or the descriptor has ended first.
template <typename Done>
bool read_until(int descriptor, std::string& got, Done done, std::chrono::milliseconds patience)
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

// The program on the search path, empty when there is none.
std::string find_program(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const auto program = (folder.empty() ? std::string{"."} : folder) + "/" + name;
        if (::access(program.c_str(), X_OK) == 0)
            return program;
    }
    return {};
}

// The folder with everything in it given to the user.
void give_to(const std::string& folder, uid_t user, gid_t group)
{
    EXPECT_EQ(::chown(folder.c_str(), user, group), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        EXPECT_EQ(::chown(entry.path().c_str(), user, group), 0) << entry.path();
}

constexpr uid_t nobody = 65534;

// What runs the server so that a file can be kept from it: as root (as the tests run in CI) it
// runs as nobody beside what root keeps; as any other user it runs as that user, and the
// file's bits are taken away. nullopt as root without setpriv: root may read any file, and no
// other user can be taken.
std::optional<std::vector<std::string>> refusable_launcher()
{
    if (::geteuid() != 0)
        return std::vector<std::string>{};
    const auto setpriv = find_program("setpriv");
    if (setpriv.empty())
        return std::nullopt;
    return std::vector<std::string>{setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// What runs the server so that a sanitizer's report goes to a file `<prefix>.<pid>` rather
// than to standard error, which a test may have left with no reader to take it. Empty without
// env: a death is then told by the program's status alone.
std::vector<std::string> reporting_launcher(const std::string& prefix)
{
    const auto env = find_program("env");
    if (env.empty())
        return {};
    std::vector<std::string> launcher{env};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* before = std::getenv(name);
        std::string options = before && *before ? std::string(before) + ":" : std::string();
        launcher.push_back(name + ("=" + options) + "log_path=" + prefix);
    }
    return launcher;
}

// What the sanitizers reported under the prefix, each file's text; empty when nothing was.
std::string sanitizer_reports(const std::string& prefix)
{
    const std::filesystem::path base(prefix);
    std::string reports;
    for (const auto& entry : std::filesystem::directory_iterator(base.parent_path()))
        if (entry.path().filename().string().starts_with(base.filename().string() + "."))
            reports += read_text(entry.path().string());
    return reports;
}

// Connects the client once the program listens, which it does once it has started.
bool connect_once_listening(test::test_client& client, std::uint16_t port)
{
    return test::eventually([&] {
        try {
            client.connect(port);
            return client.socket && client.socket->is_open();
        } catch (const std::exception&) {
            return false;
        }
    });
}

// Whether the process holds both of the server's sockets on the port, its TCP listener and its
// UDP socket, as the system's tables show them: looked at rather than connected to, which before
// the listener is there may be given the port itself. The listener is made first, so it alone
// does not show that the UDP socket has bound the port too.
bool holds_both_sockets(pid_t pid, std::uint16_t port)
{
    char on_port[8];
    std::snprintf(on_port, sizeof on_port, ":%04X", port);
    // The socket numbers of the rows on the port, TCP's listening ones alone.
    const auto sockets_in = [&](std::initializer_list<const char*> tables, bool listening) {
        std::set<std::string> found;
        for (const char* table : tables) {
            std::ifstream rows(table);
            std::string row;
            std::getline(rows, row); // the heading
            while (std::getline(rows, row)) {
                std::istringstream fields(row);
                std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
                if (fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >>
                        inode &&
                    local.ends_with(on_port) && (!listening || state == "0A"))
                    found.insert("socket:[" + inode + "]");
            }
        }
        return found;
    };
    const auto listeners = sockets_in({"/proc/net/tcp6", "/proc/net/tcp"}, true);
    const auto datagrams = sockets_in({"/proc/net/udp6", "/proc/net/udp"}, false);
    bool listener = false;
    bool datagram = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const auto named = std::filesystem::read_symlink(entry.path(), error).string();
        listener = listener || listeners.contains(named);
        datagram = datagram || datagrams.contains(named);
    }
    return listener && datagram;
}

// The console of a program on two pipes: keys written to its standard input, its standard
// output read up to each prompt. While it lives a key written to a program that has ended
// fails its row (SIGPIPE ignored), rather than end the tests.
class piped_console
{
public:
    piped_console()
    {
        int in_pipe[2];
        int out_pipe[2];
        EXPECT_EQ(::pipe(in_pipe), 0);
        EXPECT_EQ(::pipe(out_pipe), 0);
        input_ = lifted(in_pipe[0]);
        writer_ = lifted(in_pipe[1]);
        reader_ = lifted(out_pipe[0]);
        output_ = lifted(out_pipe[1]);
        struct sigaction ignored = {};
        ignored.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignored, &before_);
    }
    ~piped_console()
    {
        close_program_ends();
        ::close(writer_);
        if (reader_ >= 0)
            ::close(reader_);
        ::sigaction(SIGPIPE, &before_, nullptr);
    }
    piped_console(const piped_console&) = delete;
    piped_console& operator=(const piped_console&) = delete;

    // Standard error goes to the console's output too when asked, as at a terminal.
    standard_streams streams(bool errors_too = false) const { return {input_, output_, errors_too ? output_ : -1}; }
    // Once the program has started: only it holds them, so that its end ends the reads.
    void close_program_ends()
    {
        for (int* end : {&input_, &output_})
            if (*end >= 0)
                ::close(std::exchange(*end, -1));
    }
    // The end the test reads the console's output from.
    int reader() const { return reader_; }
    // The reader goes, as a pager that quits or `| head` does: the program then holds the
    // only end of the pipe, and its writes there fail.
    void reader_gone() { ::close(std::exchange(reader_, -1)); }
    // A reader again, of the same pipe: the one the program writes its standard output to.
    void reader_back(pid_t program)
    {
        reader_ = ::open(("/proc/" + std::to_string(program) + "/fd/1").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(reader_, 0);
    }

    // Whether the console has written its next prompt within the patience; what it wrote
    // is kept for until_prompt.
    bool prompted(std::chrono::milliseconds patience)
    {
        return read_until(
            reader_, shown_, [&](const std::string& text) { return text.find(prompt, seen_) != std::string::npos; },
            patience);
    }
    // What the console has written since its last prompt.
    std::string since_prompt() const { return shown_.substr(seen_); }
    // What the console writes until its next prompt.
    std::string until_prompt()
    {
        const bool prompted = this->prompted(std::chrono::seconds(60));
        const auto at = prompted ? shown_.find(prompt, seen_) : shown_.size();
        std::string reply = shown_.substr(seen_, at - seen_);
        seen_ = prompted ? at + prompt.size() : shown_.size();
        EXPECT_TRUE(prompted) << reply;
        return reply;
    }
    // The key's line, not waiting for what it shows.
    void send(char key)
    {
        const char line[] = {key, '\n'};
        EXPECT_EQ(::write(writer_, line, sizeof line), static_cast<ssize_t>(sizeof line));
    }
    std::string press(char key)
    {
        send(key);
        return until_prompt();
    }
    // The key's line, not reading what it shows: true once the console has taken it and then
    // come back for a next line, which it reads only when the key's command and prompt are
    // done.
    bool done(char key)
    {
        send(key);
        if (!taken())
            return false;
        return ::write(writer_, "\n", 1) == 1 && taken();
    }

    // True once the console has read every key sent.
    bool taken() const
    {
        return test::eventually([&] {
            int queued = 0;
            return ::ioctl(writer_, FIONREAD, &queued) == 0 && queued == 0;
        });
    }

    static constexpr std::string_view prompt = "Tavrine Server: ";

private:
    int input_ = -1;
    int output_ = -1;
    int writer_ = -1;
    int reader_ = -1;
    struct sigaction before_ = {};
    std::string shown_;
    std::size_t seen_ = 0;
};

// The administrator's edit that makes the server public: true when it was answered done.
bool made_public(test::test_client& administrator)
{
    server_edit_request edit;
    edit.set_public(true);
    const auto answer =
        std::dynamic_pointer_cast<server_edit_response>(make_data(administrator.socket->write_read(edit.serialize())));
    return answer && answer->status == data_status::none;
}

// The server program with the arguments but the port's, on a picked port, in `server`: its
// console's input ended, its output in its own file, where the console's prompt follows the
// start, binds and all; its standard error its own file too, unless closed. The port it serves
// on; 0, the failure added, when it never served.
std::uint16_t started(std::optional<program>& server, const std::vector<std::string>& args,
                      const port_pick& pick = {}, bool error_closed = false)
{
    return on_a_picked_port(
        [&](std::uint16_t port) {
            auto on_port = args;
            on_port.insert(on_port.end(), {"--port", std::to_string(port)});
            server.emplace(std::move(on_port),
                           standard_streams{.error = error_closed ? standard_streams::closed : -1});
            const auto prompted = [&] {
                return server->shown().find(piped_console::prompt) != std::string::npos;
            };
            return server->serving_on(port, prompted, start_patience);
        },
        pick);
}

// The server program on a data folder in admin mode with its console on pipes, and the first
// client, which admin mode makes the administrator of the server (private, so the only user).
struct admin_mode_server
{
    // Call through ASSERT_NO_FATAL_FAILURE. The launcher runs the program, as in program.
    void start(const std::string& data, const std::vector<std::string>& launcher = {})
    {
        port = on_a_picked_port([&](std::uint16_t picked) {
            std::vector<std::string> args{"--folder", data, "--port", std::to_string(picked), "--admin", "--threads", "2"};
            args.insert(args.end(), options.begin(), options.end());
            auto streams = console.streams(errors_shown);
            if (error_output >= 0)
                streams.error = error_output;
            server.emplace(std::move(args), streams, launcher);
            // The console's prompt follows the start, binds and all. The test holds the
            // program's ends of the pipes until then, for the next try should this one end.
            const auto errors = [&] { return errors_shown ? console.since_prompt() : std::string(); };
            return server->serving_on(picked, [&] { return console.prompted(std::chrono::milliseconds(100)); },
                                      start_patience, errors);
        });
        ASSERT_NE(port, 0);
        console.close_program_ends();
        console.until_prompt();
        ASSERT_TRUE(connect_once_listening(first, port));
        ASSERT_EQ(first.handshake(), 0);
        administrator = read_text(data + "/admin/admin.txt");
        ASSERT_FALSE(administrator.empty());
    }

    // What the console's access screen shows: the administrator, and 0a000000 banned.
    std::string lists() const
    {
        const std::string rule(100, '-');
        return "\nAdmins\n" + rule + "\n" + administrator + "\n\nBanned\n" + rule + "\n0a000000\n\nBlacklisted\n" +
               rule + "\nNone\n\nWhitelisted\n" + rule + "\nNone\n\n";
    }

    // The administrator connects again (after a restart dropped the first connection) and
    // is served.
    void serves_again() const
    {
        test::test_client again;
        again.keys = first.keys;
        ASSERT_TRUE(connect_once_listening(again, port));
        ASSERT_EQ(again.handshake(), 0);
        const auto answer = again.ping();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    }

    // Set before start: more options, and standard error on the console's output or on a
    // descriptor of the test's.
    std::vector<std::string> options;
    bool errors_shown = false;
    int error_output = -1;
    piped_console console;
    std::uint16_t port = 0;
    std::optional<program> server;
    test::test_client first;
    std::string administrator;
};

// A data folder with a database this version made, left as a stop leaves it: the files of
// its write-ahead log beside it.
void made_by_a_run(const std::string& folder)
{
    std::optional<program> server;
    ASSERT_NE(started(server, {"--folder", folder, "--threads", "2"}), 0);
    EXPECT_EQ(server->stop(), 0);
}

TEST(server_program, serves_a_ping_refuses_a_stranger_and_stops_cleanly)
{
    test::temp_folder root;
    std::optional<program> server;
    const std::uint16_t port = started(server, {"--folder", root.path().string(), "--admin", "--threads", "2"});
    ASSERT_NE(port, 0);

    test::test_client first;
    ASSERT_TRUE(connect_once_listening(first, port));
    ASSERT_EQ(first.handshake(), 0);
    const auto response = first.ping();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, data_status::none);

    // The default server is private: a second user, neither admin nor whitelisted, is refused.
    test::test_client second;
    second.connect(port);
    EXPECT_EQ(second.handshake(), static_cast<std::uint8_t>(socket_error::invalid_access));

    EXPECT_EQ(server->stop(), 0);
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
        std::string shown;
        const auto prompted = [&] {
            return read_until(
                test_end, shown,
                [](const std::string& text) {
                    const auto hint = text.find("(Press '?' for help)");
                    return hint != std::string::npos && text.find(": ", hint) != std::string::npos;
                },
                std::chrono::milliseconds(100));
        };
        // The test holds every end of the console, which a next try takes over should this one end.
        std::optional<program> server;
        const auto port = on_a_picked_port([&](std::uint16_t picked) {
            server.emplace(std::vector<std::string>{"--folder", root.path().string(), "--port",
                                                    std::to_string(picked), "--threads", "2"},
                           standard_streams{input, output});
            return server->serving_on(picked, prompted, start_patience, [&] { return shown; });
        });
        ASSERT_NE(port, 0);

        EXPECT_EQ(server->stop_within(terminal ? SIGINT : SIGTERM, std::chrono::seconds(10)), std::optional<int>(0));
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

// A start on a database its user cannot write ends with status 1 and a line that says so and
// why, the files unchanged: the file itself (readable, or kept private, which cannot even be
// opened), the files of its write-ahead log that a run as
// another user left behind (readable or not), or the folder that must hold those files, which
// for a database named by a link is the folder of the file it names. As root
// (as the tests run in CI) the server runs as nobody beside what root keeps; as any other user
// the write bits are taken away.
TEST(server_program, a_start_on_a_database_its_user_cannot_write_ends_saying_so)
{
    const bool root = ::geteuid() == 0;
    const auto refusing = refusable_launcher();
    if (!refusing)
        GTEST_SKIP() << "run as root without setpriv: root may write any file, and no other user can be taken";
    const auto& launcher = *refusing;
    const struct
    {
        const char* name;
        // In the data folder (empty: the folder itself), refused to the server's user; the
        // line names the first.
        std::vector<std::string> refused;
        bool readable;
        // As the run left them; else the last connection's close folds the log into the file
        // and removes its files.
        bool log_kept;
        // The data folder holds a link to the file, which lies in a folder of its own: the
        // names refused are there.
        bool linked = false;
        const char* said = "cannot be written by this process";
    } rows[] = {
        {"the database file", {"tavrine_server.db"}, true, false},
        {"the database file, kept private", {"tavrine_server.db"}, false, false, false, "cannot be opened"},
        {"its write-ahead files, left readable", {"tavrine_server.db-wal", "tavrine_server.db-shm"}, true, true},
        {"its write-ahead files, left private", {"tavrine_server.db-wal", "tavrine_server.db-shm"}, false, true},
        {"its folder", {""}, true, false},
        {"the folder of the file its link names", {""}, true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder folder;
        const auto data = folder / "data";
        const auto file = data + "/tavrine_server.db";
        made_by_a_run(data);
        if (!row.log_kept) {
            sqlite_connection connection;
            connection.open(file);
            ASSERT_EQ(connection.execute("SELECT 1"), 0);
        }
        const auto home = row.linked ? folder / "real" : data;
        if (row.linked) {
            ASSERT_TRUE(std::filesystem::create_directory(home));
            ASSERT_EQ(::rename(file.c_str(), (home + "/tavrine_server.db").c_str()), 0);
            ASSERT_EQ(::symlink((home + "/tavrine_server.db").c_str(), file.c_str()), 0);
        }
        if (root) {
            ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
            give_to(data, nobody, nobody);
            give_to(home, nobody, nobody);
        }
        const auto path = [&](const std::string& name) { return name.empty() ? home : home + "/" + name; };
        for (const auto& name : row.refused) {
            const bool is_folder = name.empty();
            if (root)
                ASSERT_EQ(::chown(path(name).c_str(), 0, 0), 0);
            const mode_t mode = is_folder ? (root ? 0755 : 0555)
                                          : (root ? (row.readable ? 0644 : 0600) : (row.readable ? 0444 : 0));
            ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
        }
        const auto file_before = read_text(file);
        const auto log_before = read_text(file + "-wal");

        const auto said = folder / "stderr.txt";
        const int error = lifted(::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_GE(error, 0);
        program server({"--folder", data, "--port", std::to_string(test::free_port()), "--threads", "2"},
                       {-1, -1, error}, launcher);
        ::close(error);
        EXPECT_EQ(server.exit_within(start_patience), std::optional<int>(1)) << "the server went on";
        EXPECT_NE(read_text(said).find("The database " + file + " " + row.said + " (" + path(row.refused.front()) +
                                       ": Permission denied)"),
                  std::string::npos)
            << read_text(said);
        EXPECT_EQ(read_text(file), file_before);
        EXPECT_EQ(read_text(file + "-wal"), log_before);
        // The temporary folder can go.
        ::chmod(home.c_str(), 0755);
    }
}

// The console's reload (u) and restart (r) with a folder they read broken, as an operator's
// slip or a file system may leave it: each fails alone, saying on the console and in error.log
// what could not be read, and the server serves on. Both lists stay as they were though the
// other folder changed meanwhile: a ban added there is not in force, and the administrator it
// no longer lists stays one (a private server refuses anyone else). The restart's whitelist
// table out of reach fails it alike. Files kept from the server need it to run as another user
// than their owner; without one those rows are left out.
TEST(server_program, a_console_command_that_cannot_read_a_folder_fails_alone)
{
    const bool root = ::geteuid() == 0;
    const auto refusing = refusable_launcher();
    enum class broken { missing, plain_file, self_link, entry_self_link, file_kept, folder_kept };
    const struct
    {
        const char* name;
        broken how;
    } breakages[] = {
        {"missing", broken::missing},
        {"a plain file", broken::plain_file},
        {"a link that names itself", broken::self_link},
        {"an entry that names itself", broken::entry_self_link},
        {"its list file kept from the server", broken::file_kept},
        {"kept from the server", broken::folder_kept},
    };
    const struct
    {
        char key;
        const char* said;
    } keys[] = {
        {'u', "The admin and ban folders were not reloaded, the lists loaded before stay in force: "},
        {'r', "The server was not restarted, it serves on as it was: "},
    };

    test::temp_folder folder;
    const auto data = folder / "data";
    const auto admin = data + "/admin";
    const auto ban = data + "/ban";
    ASSERT_TRUE(std::filesystem::create_directories(ban));
    write_file(path(ban) / "banned.txt", "0a000000");
    const bool as_nobody = root && refusing;
    if (as_nobody) {
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        give_to(data, nobody, nobody);
    }
    // The administrator, made so by admin mode; the server is private.
    admin_mode_server running;
    ASSERT_NO_FATAL_FAILURE(running.start(data, refusing.value_or(std::vector<std::string>{})));
    auto& first = running.first;
    const auto press = [&](char key) { return running.console.press(key); };
    const std::string admin_file = admin + "/admin.txt";
    const std::string administrator = running.administrator;
    const std::string lists = running.lists();
    ASSERT_EQ(press('a'), lists);

    // Keeps the path from the server's user, or gives it back.
    const auto keep = [&](const std::string& kept, bool is_folder) {
        if (as_nobody)
            EXPECT_EQ(::chown(kept.c_str(), 0, 0), 0);
        EXPECT_EQ(::chmod(kept.c_str(), as_nobody ? (is_folder ? 0700 : 0600) : 0), 0);
    };
    const auto give_back = [&](const std::string& kept, bool is_folder) {
        if (as_nobody)
            EXPECT_EQ(::chown(kept.c_str(), nobody, nobody), 0);
        EXPECT_EQ(::chmod(kept.c_str(), is_folder ? 0755 : 0644), 0);
    };

    for (const auto& key : keys)
        for (const auto& [broken_folder, list_file] : {std::pair{admin, admin_file}, std::pair{ban, ban + "/banned.txt"}})
            for (const auto& breakage : breakages) {
                const bool keeps = breakage.how == broken::file_kept || breakage.how == broken::folder_kept;
                if (keeps && !refusing)
                    continue;
                SCOPED_TRACE(std::string(1, key.key) + ", " + broken_folder + " " + breakage.name);
                // The other folder changes meanwhile: none of it may take effect.
                const bool admin_broken = broken_folder == admin;
                if (admin_broken)
                    write_file(path(ban) / "new.txt", "0b000000");
                else
                    write_file(path(admin_file), base58_encode(std::string(64, 'x')));

                const auto aside = broken_folder + ".aside";
                std::string named = broken_folder;
                std::string why;
                switch (breakage.how) {
                case broken::missing:
                    ASSERT_EQ(::rename(broken_folder.c_str(), aside.c_str()), 0);
                    why = "No such file or directory";
                    break;
                case broken::plain_file:
                    ASSERT_EQ(::rename(broken_folder.c_str(), aside.c_str()), 0);
                    write_file(path(broken_folder), "");
                    why = "Not a directory";
                    break;
                case broken::self_link:
                    ASSERT_EQ(::rename(broken_folder.c_str(), aside.c_str()), 0);
                    ASSERT_EQ(::symlink(path(broken_folder).filename().c_str(), broken_folder.c_str()), 0);
                    why = "Too many levels of symbolic links";
                    break;
                case broken::entry_self_link:
                    named = broken_folder + "/loop";
                    ASSERT_EQ(::symlink("loop", named.c_str()), 0);
                    why = "Too many levels of symbolic links";
                    break;
                case broken::file_kept:
                    named = list_file;
                    keep(named, false);
                    why = "Permission denied";
                    break;
                case broken::folder_kept:
                    keep(named, true);
                    why = "Permission denied";
                    break;
                }

                const std::string line = std::string(key.said) + "Could not read " + named + " (" + why + ")";
                EXPECT_EQ(press(key.key), "\n" + line + "\n");

                switch (breakage.how) {
                case broken::missing:
                    break;
                case broken::plain_file:
                case broken::self_link:
                    ASSERT_EQ(::unlink(broken_folder.c_str()), 0);
                    break;
                case broken::entry_self_link:
                    ASSERT_EQ(::unlink(named.c_str()), 0);
                    break;
                case broken::file_kept:
                    give_back(named, false);
                    break;
                case broken::folder_kept:
                    give_back(named, true);
                    break;
                }
                if (::access(aside.c_str(), F_OK) == 0)
                    ASSERT_EQ(::rename(aside.c_str(), broken_folder.c_str()), 0);
                if (admin_broken)
                    ASSERT_EQ(::unlink((ban + "/new.txt").c_str()), 0);
                else
                    write_file(path(admin_file), administrator);

                EXPECT_NE(read_text(data + "/log/error.log").find(line), std::string::npos);
                EXPECT_EQ(press('a'), lists);
                const auto answer = first.ping();
                ASSERT_TRUE(answer) << "refused with " << int(first.refused);
                EXPECT_EQ(answer->status, data_status::none);
            }

    // The restart reads the whitelist as well: a table out of reach fails it alone too.
    {
        sqlite_connection connection;
        connection.open(data + "/tavrine_server.db");
        connection.execute("DROP TABLE user_whitelist");
        const std::string line = std::string(keys[1].said) + "no such table: user_whitelist";
        EXPECT_EQ(press('r'), "\n" + line + "\n");
        connection.execute(std::string(sql_schema_script("user_whitelist")));
        EXPECT_NE(read_text(data + "/log/error.log").find(line), std::string::npos);
        const auto answer = first.ping();
        ASSERT_TRUE(answer) << "refused with " << int(first.refused);
    }

    // With every folder and table whole again, a restart goes through; the administrator
    // connects again.
    EXPECT_EQ(press('r'), "");
    ASSERT_NO_FATAL_FAILURE(running.serves_again());
    EXPECT_EQ(press('a'), lists);

    EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
}

// A link in either folder that names nothing hides no list: the server starts, and the
// console's reload and restart go through, each read telling the link by its name in the
// warnings.
TEST(server_program, a_link_that_names_nothing_is_skipped_by_the_start_and_the_console)
{
    // A row that fails leaves the next to run.
    const auto row = [](const char* linked) {
        SCOPED_TRACE(linked);
        test::temp_folder folder;
        const auto data = folder / "data";
        ASSERT_TRUE(std::filesystem::create_directories(data + "/admin"));
        ASSERT_TRUE(std::filesystem::create_directories(data + "/ban"));
        write_file(path(data + "/ban/banned.txt"), "0a000000");
        const auto link = data + "/" + linked + "/gone";
        ASSERT_EQ(::symlink("nowhere", link.c_str()), 0);
        // Admin mode makes the first user the administrator: the link listed nobody.
        admin_mode_server running;
        ASSERT_NO_FATAL_FAILURE(running.start(data));
        auto& console = running.console;

        EXPECT_EQ(console.press('u'), "");
        EXPECT_EQ(console.press('a'), running.lists());
        ASSERT_TRUE(running.first.ping());
        EXPECT_EQ(console.press('r'), "");
        EXPECT_EQ(console.press('a'), running.lists());
        ASSERT_NO_FATAL_FAILURE(running.serves_again());

        EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
        EXPECT_EQ(test::count_of(read_text(data + "/log/warning.log"), "Skipped " + link + ", a link that names nothing"),
                  3u)
            << "the start, the reload and the restart";
        EXPECT_TRUE(read_text(data + "/log/error.log").empty()) << read_text(data + "/log/error.log");
    };
    row("admin");
    row("ban");
}

// An operator's script swaps a folder into place by two renames, the old one aside and the
// new one in, the folder missing in between: a restart pressed meanwhile either goes through
// with the lists it read before it stopped anything or, when that read found no folder or
// never the same one from its start to its end, fails alone. It never ends the server.
TEST(server_program, a_restart_while_a_folder_is_swapped_never_ends_the_server)
{
    constexpr int presses = 25;
    // A row that fails leaves the next to run.
    const auto row = [](const char* swapped) {
        SCOPED_TRACE(swapped);
        test::temp_folder folder;
        const auto data = folder / "data";
        ASSERT_TRUE(std::filesystem::create_directories(data + "/ban"));
        write_file(path(data + "/ban/banned.txt"), "0a000000");
        admin_mode_server running;
        ASSERT_NO_FATAL_FAILURE(running.start(data));
        auto& console = running.console;

        // The folder and its copy, which takes its place at each swap.
        const auto live = data + "/" + swapped;
        const auto next = live + ".next";
        const auto aside = live + ".old";
        std::filesystem::copy(live, next);
        std::atomic<bool> swapping{true};
        std::thread script([&] {
            while (swapping.load()) {
                EXPECT_EQ(::rename(live.c_str(), aside.c_str()), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                EXPECT_EQ(::rename(next.c_str(), live.c_str()), 0);
                EXPECT_EQ(::rename(aside.c_str(), next.c_str()), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
        const std::string failed = "\nThe server was not restarted, it serves on as it was: Could not read " + live;
        const std::string missing = failed + " (No such file or directory)\n";
        const std::string changing = failed + " (it changed while it was read, " +
                                     std::to_string(max_access_folder_reads) + " reads in a row)\n";
        int restarted = 0;
        for (int i = 0; i < presses; ++i) {
            const auto reply = console.press('r');
            if (reply.empty()) {
                ++restarted;
            } else if (reply != missing && reply != changing) {
                ADD_FAILURE() << "press " << i << ": " << reply;
                break;
            }
        }
        swapping.store(false);
        script.join();
        EXPECT_GT(restarted, 0);

        EXPECT_EQ(console.press('a'), running.lists());
        ASSERT_NO_FATAL_FAILURE(running.serves_again());
        EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
    };
    row("admin");
    row("ban");
}

// The console's device and session screens on a standard output that stalls (a paused
// terminal, a pipe whose reader stalls): while the console waits to write, a connected
// client's ping, a new client's handshake and join, and a ping from a new device are answered.
// The screens are longer than the output's buffer, so a screen written under a lock would
// stall with it.
TEST(server_program, a_console_stalled_on_its_output_holds_no_user)
{
    constexpr std::uint32_t devices = 80;
    test::temp_folder folder;
    admin_mode_server running;
    ASSERT_NO_FATAL_FAILURE(running.start(folder / "data"));
    auto& console = running.console;
    auto& first = running.first;
    const auto port = running.port;

    // The administrator, on as many connections, each with a device of its own.
    server_join_request join;
    join.id = 1;
    join.name = std::string(server_join_request::max_name_bytes, 'n');
    const auto joined =
        std::dynamic_pointer_cast<server_join_response>(make_data(first.socket->write_read(join.serialize())));
    ASSERT_TRUE(joined);
    ASSERT_EQ(joined->status, data_status::none);
    const auto ping_as = [](test::test_socket& socket, std::uint32_t device) {
        server_ping_request request;
        request.id = device;
        const auto answer =
            std::dynamic_pointer_cast<server_ping_response>(make_data(socket.write_read(request.serialize())));
        return answer && answer->status == data_status::none;
    };
    std::vector<std::shared_ptr<test::test_socket>> sockets;
    for (std::uint32_t device = 2; device <= devices; ++device) {
        auto socket = std::make_shared<test::test_socket>(first.io());
        ASSERT_TRUE(socket->open("127.0.0.1", port));
        socket->handshake(first.keys);
        ASSERT_TRUE(ping_as(*socket, device));
        sockets.push_back(std::move(socket));
    }

    // What a user does while the console stalls: empty when all was answered, else what was
    // not (a client gives up a read after some seconds).
    std::uint32_t next_device = devices + 1;
    const auto serve = [&]() -> std::string {
        std::string step = "the connected client's ping";
        try {
            if (!first.ping())
                return step;
            step = "the new client's connection";
            auto socket = std::make_shared<test::test_socket>(first.io());
            if (!socket->open("127.0.0.1", port))
                return step;
            step = "the new client's handshake";
            socket->handshake(first.keys);
            step = "the new client's join";
            server_join_request fresh;
            fresh.id = next_device++;
            const auto answer =
                std::dynamic_pointer_cast<server_join_response>(make_data(socket->write_read(fresh.serialize())));
            if (!answer || answer->status != data_status::none)
                return step;
            step = "a new device's ping";
            if (!ping_as(*socket, next_device++))
                return step;
            sockets.push_back(std::move(socket));
            return {};
        } catch (const std::exception& e) {
            return step + ": " + e.what();
        }
    };

    const struct
    {
        char key;
        const char* heading;
    } rows[] = {
        {'d', "User Id, User Name, User Hash, Global Id, Device Id, UDP Endpoint, Active Time\n"},
        {'s', "User Id, User Name, User Hash, Session Id, Active Time\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(1, row.key));
        // The output is filled but for one page: the screen's first write takes that page and
        // stalls, which the test sees as a full pipe.
        const int filler = ::open(("/proc/self/fd/" + std::to_string(console.reader())).c_str(),
                                  O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(filler, 0);
        const int capacity = ::fcntl(filler, F_GETPIPE_SZ);
        const std::string page(4096, '.');
        while (::write(filler, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        }
        ::close(filler);
        char taken[4096];
        ASSERT_EQ(::read(console.reader(), taken, sizeof taken), static_cast<ssize_t>(sizeof taken));

        console.send(row.key);
        const bool stalled = test::eventually([&] {
            int queued = 0;
            return ::ioctl(console.reader(), FIONREAD, &queued) == 0 && queued == capacity;
        });
        EXPECT_TRUE(stalled);
        auto served = std::async(std::launch::async, serve);
        const bool in_time = served.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(in_time) << "a user waited for the console's output";
        // Read, the console goes on, and so does whatever waited for it.
        const auto screen = console.until_prompt();
        EXPECT_EQ(served.get(), "");
        EXPECT_NE(screen.find(row.heading), std::string::npos) << screen;
    }
    EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
}

// With --log, warnings and above go to standard error and the rest to standard output, each
// output written under a lock of its own: a console screen stalled on standard output (a pipe
// nobody reads, a paused terminal) holds no line bound for standard error in another file. While
// the screen waits, junk handshakes, a refusal made on the server strand inside its change, a
// ping and a new user's handshake and join are all answered, and their lines reach standard
// error's file. Without --log the same is answered and nothing is written there.
TEST(server_program, a_screen_stalled_on_standard_output_holds_no_line_bound_for_standard_error)
{
    const auto row = [](bool screen_log) {
        test::temp_folder folder;
        const auto errors = folder / "errors.log";
        const int error_file = lifted(::open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
        ASSERT_GE(error_file, 0);
        admin_mode_server running;
        if (screen_log)
            running.options = {"--log"};
        running.error_output = error_file;
        ASSERT_NO_FATAL_FAILURE(running.start(folder / "data"));
        ::close(error_file);
        auto& console = running.console;
        auto& first = running.first;

        // Public, so that a new user gets in.
        ASSERT_TRUE(made_public(first));

        // Standard output full: the key's screen waits to be written from the moment the
        // console has read the key.
        const int filler = ::open(("/proc/self/fd/" + std::to_string(console.reader())).c_str(),
                                  O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(filler, 0);
        for (const char dot = '.'; ::write(filler, &dot, 1) == 1;) {
        }
        ::close(filler);
        console.send('i');
        ASSERT_TRUE(console.taken()) << "the console did not read the key";

        // What users do meanwhile: empty when all was answered, else what was not.
        const auto serve = [&]() -> std::string {
            std::string step;
            try {
                for (int junk = 0; junk < 4; ++junk) {
                    step = "junk handshake " + std::to_string(junk);
                    test::test_client stranger;
                    stranger.connect(running.port);
                    if (stranger.exchange_in_clear(std::string(100, '\x5a')) !=
                        static_cast<std::uint8_t>(socket_error::invalid_request))
                        return step;
                }
                step = "the administrator's ping";
                const auto pong = first.ping();
                if (!pong || pong->status != data_status::none)
                    return step;
                step = "a new user's handshake";
                test::test_client newcomer;
                newcomer.connect(running.port);
                if (newcomer.handshake() != 0)
                    return step;
                step = "the new user's join";
                server_join_request join;
                join.id = 1;
                const auto joined = std::dynamic_pointer_cast<server_join_response>(
                    make_data(newcomer.socket->write_read(join.serialize())));
                if (!joined || joined->status != data_status::none)
                    return step;
                step = "the new user's server edit, refused on the strand";
                server_edit_request rename;
                rename.mask = server_edit_request::mask_name;
                rename.name = "taken over";
                const auto refused = std::dynamic_pointer_cast<server_edit_response>(
                    make_data(newcomer.socket->write_read(rename.serialize())));
                if (!refused || refused->status != data_status::invalid_access)
                    return step;
                return {};
            } catch (const std::exception& e) {
                return step + ": " + e.what();
            }
        };
        auto served = std::async(std::launch::async, serve);
        EXPECT_EQ(served.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "a user waited for the stalled standard output";
        // Read, the screen goes on, and so does whatever waited for it.
        EXPECT_NE(console.until_prompt().find("Public"), std::string::npos);
        EXPECT_EQ(served.get(), "");

        EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
        const auto written = read_text(errors);
        for (const char* line : {"TCP invalid handshake request from", "Invalid Access in server_edit_command"})
            EXPECT_EQ(written.find(line) != std::string::npos, screen_log) << line << " in " << written;
    };
    for (const bool screen_log : {true, false}) {
        SCOPED_TRACE(screen_log ? "with --log" : "plain");
        row(screen_log);
    }
}

// The console's output whose reader has gone (a pager that quit, `| head`): what is written
// there fails and is dropped, and the server serves on, stopping cleanly on SIGTERM; a reader
// that comes back to the same pipe is shown what is written next. Each key writes (a prompt
// follows every one), each a row; so is the screen log of --log, on standard error at a
// terminal, where a worker writes a refused stranger's audit line.
TEST(server_program, a_console_whose_reader_has_gone_drops_what_it_writes_and_serves_on)
{
    constexpr char screen_log = 0;
    const auto row = [](char key) {
        test::temp_folder folder;
        const auto data = folder / "data";
        admin_mode_server running;
        if (key == screen_log) {
            running.options = {"--log"};
            running.errors_shown = true;
        }
        ASSERT_NO_FATAL_FAILURE(running.start(data));
        auto& console = running.console;
        const auto refuse_a_stranger = [&] {
            test::test_client stranger;
            ASSERT_TRUE(connect_once_listening(stranger, running.port));
            std::uint8_t refused = 0;
            EXPECT_NO_THROW(refused = stranger.handshake());
            EXPECT_EQ(refused, static_cast<std::uint8_t>(socket_error::invalid_access));
        };
        // The refusals' lines in the audit log, as the screen shows them; the screen is
        // written before the file.
        const auto refusals = [&] {
            std::vector<std::string> lines;
            std::istringstream log(read_text(data + "/log/audit.log"));
            for (std::string line; std::getline(log, line);)
                if (const auto at = line.find("|audit|TCP Unauthorized"); at != std::string::npos)
                    lines.push_back("audit: " + line.substr(at + 7) + "\n");
            return lines;
        };

        console.reader_gone();
        if (key == screen_log) {
            EXPECT_NO_FATAL_FAILURE(refuse_a_stranger());
            EXPECT_TRUE(test::eventually([&] { return refusals().size() == 1; })) << "the line was not logged";
        } else {
            EXPECT_TRUE(console.done(key)) << "the console did not come back for its next key";
        }
        EXPECT_NO_FATAL_FAILURE(running.serves_again());

        console.reader_back(running.server->pid());
        if (key == screen_log) {
            EXPECT_NO_FATAL_FAILURE(refuse_a_stranger());
            std::string line;
            EXPECT_TRUE(test::eventually([&] {
                const auto lines = refusals();
                line = lines.size() == 2 ? lines[1] : std::string();
                return !line.empty();
            })) << "the line was not logged";
            std::string shown;
            EXPECT_TRUE(read_until(
                console.reader(), shown,
                [&](const std::string& text) { return !line.empty() && text.find(line) != std::string::npos; },
                std::chrono::seconds(60)))
                << shown;
        } else {
            console.press(key);
        }
        EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
    };
    for (const char key : {'?', 'a', 'd', 's', 'i', 'p', 'g', 'u', 'r', screen_log}) {
        SCOPED_TRACE(key == screen_log ? std::string("the screen log") : std::string(1, key));
        row(key);
    }
}

// Long after its reader has gone, as when a pager quit hours before anyone looks again: two
// hundred keys' screens, every tenth a reload that fails (a folder not one) with its error
// screen and line, while users are served and strangers refused beside them; with --log their
// lines go to the same pipe. What the pipe cannot take is dropped, so no heap of it overruns
// what held it, and none of it reaches the reader that comes back: it is shown at most
// what the pipe held when its last reader left, then the next screen alone and whole. The
// server serves on, stops with status 0, and no sanitizer reported a thing.
TEST(server_program, a_console_whose_reader_has_gone_for_many_keys_shows_the_next_screen_whole)
{
    constexpr int keys = 200;
    constexpr int reload_every = 10;
    const auto row = [](bool screen_log) {
        test::temp_folder folder;
        const auto data = folder / "data";
        const auto ban = data + "/ban";
        ASSERT_TRUE(std::filesystem::create_directories(ban));
        write_file(path(ban) / "banned.txt", "0a000000");
        const auto reports = folder / "sanitizer";
        admin_mode_server running;
        if (screen_log) {
            running.options = {"--log"};
            running.errors_shown = true;
        }
        ASSERT_NO_FATAL_FAILURE(running.start(data, reporting_launcher(reports)));
        auto& console = running.console;
        const int capacity = ::fcntl(console.reader(), F_GETPIPE_SZ);
        ASSERT_GT(capacity, 0);
        console.reader_gone();

        // One round of users: empty when all was answered, else what was not.
        const auto serve = [&]() -> std::string {
            std::string step = "the administrator's ping";
            try {
                const auto answer = running.first.ping();
                if (!answer || answer->status != data_status::none)
                    return step;
                step = "a stranger's refusal";
                test::test_client stranger;
                if (!connect_once_listening(stranger, running.port) ||
                    stranger.handshake() != static_cast<std::uint8_t>(socket_error::invalid_access))
                    return step;
                step = "a new connection's handshake and ping";
                test::test_client again;
                again.keys = running.first.keys;
                if (!connect_once_listening(again, running.port) || again.handshake() != 0)
                    return step;
                const auto pong = again.ping();
                return pong && pong->status == data_status::none ? std::string() : step;
            } catch (const std::exception& e) {
                return step + ": " + e.what();
            }
        };
        std::atomic<bool> pressing{true};
        std::atomic<int> rounds{0};
        auto users = std::async(std::launch::async, [&]() -> std::string {
            while (pressing.load()) {
                if (auto failed = serve(); !failed.empty())
                    return failed + " (round " + std::to_string(rounds.load()) + ")";
                ++rounds;
            }
            return {};
        });
        const auto users_ended = [&] { return users.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
        // A row that ends early lets the users end too, which its future waits for.
        struct ends_users
        {
            std::atomic<bool>& pressing;
            ~ends_users() { pressing.store(false); }
        } const stop_users{pressing};

        const std::string_view mix = "i?adspu";
        int failed_reloads = 0;
        for (int n = 0; n < keys; ++n) {
            bool taken = false;
            if ((n + 1) % reload_every == 0) {
                // Either folder a plain file: the reload fails alone, at once, saying so on the
                // screen and the log (a folder merely missing is waited for a second).
                const auto gone = data + (failed_reloads % 2 == 0 ? "/ban" : "/admin");
                const auto aside = gone + ".aside";
                ASSERT_EQ(::rename(gone.c_str(), aside.c_str()), 0);
                write_file(path(gone), "");
                taken = console.done('u');
                ASSERT_EQ(::unlink(gone.c_str()), 0);
                ASSERT_EQ(::rename(aside.c_str(), gone.c_str()), 0);
                ++failed_reloads;
                // The next keys come while at least one more round of users is served.
                const int served = rounds.load();
                EXPECT_TRUE(test::eventually([&] { return rounds.load() > served || users_ended(); }));
            } else {
                taken = console.done(mix[static_cast<std::size_t>(n) % mix.size()]);
            }
            if (!taken) {
                ADD_FAILURE() << "the console did not come back for its next key after key " << n;
                break;
            }
        }
        pressing.store(false);
        EXPECT_EQ(users.get(), "");
        EXPECT_EQ(test::count_of(read_text(data + "/log/error.log"),
                                 "The admin and ban folders were not reloaded, the lists loaded before stay in force: "
                                 "Could not read "),
                  static_cast<std::size_t>(failed_reloads));

        // Back on the same pipe: what it held is there at once, nothing more.
        console.reader_back(running.server->pid());
        std::string stale;
        for (pollfd ready{console.reader(), POLLIN, 0}; ::poll(&ready, 1, 0) == 1;) {
            char chunk[4096];
            const ssize_t count = ::read(console.reader(), chunk, sizeof chunk);
            if (count <= 0)
                break;
            stale.append(chunk, static_cast<std::size_t>(count));
        }
        EXPECT_LE(stale.size(), static_cast<std::size_t>(capacity));

        // The next key's screen, whole, up to its prompt; with --log whole log lines may come
        // beside it (a bound's summary), and nothing else.
        console.send('a');
        std::string shown;
        const bool prompted = read_until(
            console.reader(), shown,
            [](const std::string& text) { return text.find(piped_console::prompt) != std::string::npos; },
            std::chrono::seconds(60));
        EXPECT_TRUE(prompted) << shown;
        std::string reply = shown.substr(0, shown.find(piped_console::prompt));
        const std::string screen = running.lists();
        if (!screen_log) {
            EXPECT_EQ(reply, screen);
        } else if (const auto at = reply.find(screen); at == std::string::npos) {
            ADD_FAILURE() << "no whole screen in: " << reply;
        } else {
            std::istringstream rest(reply.erase(at, screen.size()));
            const auto logged = [](const std::string& line) {
                for (const std::string_view level : {"verbose", "debug", "info", "warning", "error", "audit"})
                    if (line.starts_with(std::string(level) + ": "))
                        return true;
                return false;
            };
            for (std::string line; std::getline(rest, line);)
                EXPECT_TRUE(logged(line)) << line;
        }

        ASSERT_NO_FATAL_FAILURE(running.serves_again());
        EXPECT_EQ(running.server->stop_within(SIGTERM, std::chrono::seconds(20)), std::optional<int>(0));
        EXPECT_EQ(sanitizer_reports(reports), "");
    };
    for (const bool screen_log : {false, true}) {
        SCOPED_TRACE(screen_log ? "with --log" : "plain");
        row(screen_log);
    }
}

// An owner in this process on the folder, as the global entity, from the command line's
// arguments after the program's name and the port's; null, the failure added, when they are
// refused. The start itself is the caller's, on a picked port.
std::shared_ptr<owner_entity> parsed_owner(const std::string& folder, std::vector<std::string> more = {})
{
    const auto owner = make_owner_entity();
    global_entity = owner;
    std::vector<std::string> args{"tavrine_server", "--folder", folder, "--threads", "2"};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<const char*> argv;
    for (const auto& arg : args)
        argv.push_back(arg.c_str());
    std::ostringstream out, err;
    if (parse_command_line(owner, static_cast<int>(argv.size()), argv.data(), out, err)) {
        ADD_FAILURE() << err.str();
        global_entity.reset();
        return nullptr;
    }
    return owner;
}

// Starts the owner on a picked port, stopped and started again on another pick while the port
// was taken before its bind. The port it serves on; 0, the failure added and the owner
// stopped, when every pick was taken. What else fails the start is thrown, as by the start.
std::uint16_t start_on_a_picked_port(owner_entity& owner, const port_pick& pick = {})
{
    const auto config = owner.get<config_component>();
    return on_a_picked_port(
        [&](std::uint16_t port) {
            config->port = port;
            try {
                owner.start();
                return start_try::serving;
            } catch (const std::exception& e) {
                if (!said_port_taken(e.what(), port))
                    throw;
            }
            owner.stop();
            return start_try::port_taken;
        },
        pick);
}

// A private server's owner started in this process on the folder and a picked port, in admin
// mode, as the global entity; null, the failure added, when its command line is refused or
// every pick was taken.
std::shared_ptr<owner_entity> started_in_admin_mode(const std::string& folder)
{
    const auto owner = parsed_owner(folder, {"--admin"});
    if (owner && start_on_a_picked_port(*owner) == 0) {
        global_entity.reset();
        return nullptr;
    }
    return owner;
}

// The test's sockets that hold a port as another process's would: a TCP listener, or a UDP
// socket, which may let the port be shared (SO_REUSEADDR). Each holds it until it goes.
struct port_holder
{
    void hold(std::uint16_t port, bool udp, bool shared = false)
    {
        if (udp) {
            datagrams.open(boost::asio::ip::udp::v4());
            datagrams.set_option(boost::asio::socket_base::reuse_address(shared));
            datagrams.bind({boost::asio::ip::udp::v4(), port});
        } else {
            listener.open(boost::asio::ip::tcp::v4());
            listener.bind({boost::asio::ip::tcp::v4(), port});
            listener.listen();
        }
    }

    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor listener{io};
    boost::asio::ip::udp::socket datagrams{io};
};

// A restart whose start fails once the stop has begun cannot leave a server that serves
// nothing: its failure is fatal, which the program ends on with status 1 rather than 0, and
// says what failed: the port taken by another process while the server was stopped, for its
// listener or its UDP socket.
TEST(server_program, a_restart_that_cannot_start_again_is_fatal)
{
    enum class taken { tcp_port, udp_port };
    for (const auto what : {taken::tcp_port, taken::udp_port}) {
        SCOPED_TRACE(static_cast<int>(what));
        test::temp_folder root;
        const auto owner = parsed_owner(root.path().string());
        ASSERT_TRUE(owner);
        const std::uint16_t port = start_on_a_picked_port(*owner);
        ASSERT_NE(port, 0);
        const std::string port_text = std::to_string(port);

        port_holder holder;
        std::string why;
        switch (what) {
        case taken::tcp_port:
            set_restart_stopped_hook([&] { holder.hold(port, false); });
            why = "The TCP listener could not bind [::]:" + port_text + " (Address already in use)";
            break;
        case taken::udp_port:
            set_restart_stopped_hook([&] { holder.hold(port, true); });
            why = "The UDP socket could not bind [::]:" + port_text + " (Address already in use)";
            break;
        }
        try {
            owner->restart();
            ADD_FAILURE() << "the restart went through";
        } catch (const fatal_exception& e) {
            EXPECT_EQ(std::string(e.what()), "The restart failed once the server had begun to stop: " + why);
        }
        set_restart_stopped_hook({});
        owner->stop();
        global_entity.reset();
    }
}

// The restart's start takes the admin and ban lists read before anything stopped: a folder
// taken away or swapped for another once they were read, before the stop or after it, neither
// fails the restart nor changes what it puts in place.
TEST(server_program, a_restart_starts_from_the_folders_it_read)
{
    const auto swap_for = [](const std::string& folder, const std::string& file, const std::string& content) {
        std::filesystem::create_directory(folder + ".next");
        write_file(path(folder + ".next") / file, content);
        std::filesystem::rename(folder, folder + ".old");
        std::filesystem::rename(folder + ".next", folder);
    };
    const std::string hash(64, '\x11');
    const struct
    {
        const char* name;
        bool stopped; // after the stop, else before it
        const char* folder;
        bool swapped; // for one listing another entry, else taken away
    } rows[] = {
        {"the ban folder taken away before the stop", false, "ban", false},
        {"the ban folder taken away after the stop", true, "ban", false},
        {"the ban folder swapped after the stop", true, "ban", true},
        {"the admin folder taken away after the stop", true, "admin", false},
        {"the admin folder swapped before the stop", false, "admin", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        const auto owner = parsed_owner(root.path().string());
        ASSERT_TRUE(owner);
        write_file(path(root / "ban") / "banned.txt", "0a000000");
        write_file(path(root / "admin") / "admins.txt", base58_encode(hash));
        ASSERT_NE(start_on_a_picked_port(*owner), 0);

        const auto changed = root / row.folder;
        const auto change = [&] {
            if (!row.swapped)
                std::filesystem::remove_all(changed);
            else if (std::string_view(row.folder) == "ban")
                swap_for(changed, "banned.txt", "0b000000");
            else
                swap_for(changed, "admins.txt", base58_encode(std::string(64, '\x22')));
        };
        if (row.stopped)
            set_restart_stopped_hook(change);
        else
            set_restart_hook(change);
        EXPECT_NO_THROW(owner->restart());
        set_restart_hook({});
        set_restart_stopped_hook({});
        EXPECT_EQ(owner->get<user_ban_set_component>()->get(), (std::unordered_set<std::uint32_t>{10}));
        EXPECT_EQ(owner->get<user_admin_set_component>()->get(), (std::unordered_set<std::string>{hash}));
        owner->stop();
        global_entity.reset();
    }
}

// What a command that reads the folders failed with, empty when it was done, and how many
// listings its reads made. At the listing numbered `at` (the admin folder is listed first, then
// the ban folder), `in_listing` runs in the listing itself and `after` is set off on a thread of
// its own, joined before this returns; 0 sets off nothing.
struct listed_outcome
{
    std::string failure;
    std::size_t listings = 0;
};
listed_outcome run_changed_at_listing(const std::function<void()>& command, std::size_t at,
                                      const std::function<void()>& in_listing, const std::function<void()>& after)
{
    listed_outcome outcome;
    std::thread change;
    set_access_listing_hook([&] {
        if (++outcome.listings != at)
            return;
        if (in_listing)
            in_listing();
        if (after)
            change = std::thread(after);
    });
    try {
        command();
    } catch (const std::exception& e) {
        outcome.failure = e.what();
    }
    set_access_listing_hook({});
    if (change.joinable())
        change.join();
    return outcome;
}

// A list file in either folder may be a link into another folder, which an operator's script
// replaces by two renames: the old one away, then the new one in. A start, `u` or `r` whose read
// lands in the gap between them finds the link naming nothing; it reads again until the new
// folder is in, and puts the linked file's entries in place, never a list without them. Each gap
// begins as the folder at stake is listed and ends before the second read, about it, before the
// third and before the last: none outlasts the reads.
TEST(server_program, a_link_into_a_folder_swapped_by_two_renames_keeps_its_entries)
{
    using std::chrono::milliseconds;
    const std::string hash(64, '\x11');
    const struct
    {
        const char* name;
        const char* linked; // a link into data/lists
        const char* plain; // the other folder's file, a copy
        std::size_t swapped_at; // the listing the swap begins at: the admin folder is read first
    } folders[] = {
        {"ban", "ban/banned.txt", "admin/admins.txt", 2},
        {"admin", "admin/admins.txt", "ban/banned.txt", 1},
    };
    const milliseconds gaps[] = {milliseconds(30), milliseconds(150), milliseconds(400), milliseconds(500)};
    for (const auto& at : folders)
        for (const auto gap : gaps) {
            SCOPED_TRACE(std::string(at.name) + " folder, a gap of " + std::to_string(gap.count()) + " ms");
            test::temp_folder root;
            const std::string data = root.path().string();
            const auto owner = parsed_owner(data);
            ASSERT_TRUE(owner);
            // Both versions of the folder the link leads into list the same entries.
            const auto lists = data + "/lists";
            for (const auto& version : {lists, lists + ".next"}) {
                ASSERT_TRUE(std::filesystem::create_directory(version));
                write_file(path(version) / "banned.txt", "0a000000");
                write_file(path(version) / "admins.txt", base58_encode(hash));
            }
            const auto listed = [&](const char* file) { return lists + "/" + path(file).filename().string(); };
            ASSERT_EQ(::symlink(listed(at.linked).c_str(), (data + "/" + at.linked).c_str()), 0);
            std::filesystem::copy_file(listed(at.plain), data + "/" + at.plain);
            const auto whole = [&] {
                return owner->get<user_ban_set_component>()->get() == std::unordered_set<std::uint32_t>{10} &&
                       owner->get<user_admin_set_component>()->get() == std::unordered_set<std::string>{hash};
            };

            // What the command failed with, empty when it was done.
            const auto under_swap = [&](const std::function<void()>& command) {
                const auto outcome = run_changed_at_listing(
                    command, at.swapped_at,
                    [&] { EXPECT_EQ(::rename(lists.c_str(), (lists + ".old").c_str()), 0); },
                    [&] {
                        std::this_thread::sleep_for(gap);
                        EXPECT_EQ(::rename((lists + ".next").c_str(), lists.c_str()), 0);
                        // The old version is the next swap's new one.
                        EXPECT_EQ(::rename((lists + ".old").c_str(), (lists + ".next").c_str()), 0);
                    });
                EXPECT_GE(outcome.listings, at.swapped_at) << "the command never read the folder at stake";
                return outcome.failure;
            };
            const struct
            {
                const char* name;
                std::function<void()> run;
            } commands[] = {
                {"start", [&] { start_on_a_picked_port(*owner); }},
                {"u", [&] { owner->update(); }},
                {"r", [&] { owner->restart(); }},
            };
            for (const auto& command : commands) {
                SCOPED_TRACE(command.name);
                const auto failure = under_swap(command.run);
                if (failure.empty()) {
                    EXPECT_TRUE(whole()) << "done without the linked file's entries";
                    continue;
                }
                ADD_FAILURE() << "the reads did not outlast the gap: " << failure;
                // A failed `u` or `r` keeps the lists in force; a failed start put none in place.
                if (std::string_view(command.name) == "start")
                    ASSERT_NO_THROW(start_on_a_picked_port(*owner));
                else
                    EXPECT_TRUE(whole()) << "the lists in force changed";
            }
            owner->stop();
            global_entity.reset();
        }
}

// Client C pings as the banned id 0a000000; true when refused for it. A refusal closes the
// connection, so C connects anew each time.
bool banned_client_refused(const std::shared_ptr<shared_entity>& keys, std::uint16_t port)
{
    test::test_client client;
    client.keys = keys;
    if (!connect_once_listening(client, port) || client.handshake() != 0)
        return false;
    return !client.ping(0, 0x0a) && client.refused == static_cast<std::uint8_t>(socket_error::invalid_access);
}

// A start on a data folder an earlier start laid out (its database there, whatever else is),
// with its admin or ban folder renamed away as an operator's script swaps it (the old one away,
// then the copy in): the start creates nothing in the folder's place, and reads it again until
// the copy is in, so the whole list is in force. The administrator O, made by admin mode on the
// first start, stays the one administrator though the start is in admin mode again, admin.txt
// is left as it was, and the client C, banned, is refused, never made administrator though the
// first to come. A folder missing for good stops the start with status 1 naming it, nothing made
// in its place; a first start lays its folders out, whatever folders were made before it.
TEST(server_program, a_start_in_a_list_folders_swap_reads_the_folder_moved_in)
{
    using std::chrono::milliseconds;
    const struct
    {
        const char* swapped;
        milliseconds gap;
        bool database_alone = false; // the other folders the first start made taken away since
    } swaps[] = {
        {"admin", milliseconds(0)},   {"admin", milliseconds(150)}, {"admin", milliseconds(400)},
        {"admin", milliseconds(500)}, {"ban", milliseconds(0)},     {"ban", milliseconds(150)},
        {"ban", milliseconds(400)},   {"ban", milliseconds(500)},   {"admin", milliseconds(400), true},
        {"ban", milliseconds(400), true},
    };
    for (const auto& swap : swaps) {
        const char* swapped = swap.swapped;
        const auto gap = swap.gap;
        const bool database_alone = swap.database_alone;
        SCOPED_TRACE(std::string(swapped) + " folder, back after " + std::to_string(gap.count()) + " ms" +
                     (database_alone ? ", the database alone beside it" : ""));
        test::temp_folder root;
        const std::string data = root.path().string();
        const auto first_keys = test::make_client_keys();
        {
            const auto owner = started_in_admin_mode(data);
            ASSERT_TRUE(owner);
            test::test_client first;
            first.keys = first_keys;
            ASSERT_TRUE(connect_once_listening(first, owner->get<config_component>()->port));
            ASSERT_EQ(first.handshake(), 0);
            // Public, so that C gets in and its ban is what refuses it.
            ASSERT_TRUE(made_public(first));
            owner->stop();
            global_entity.reset();
        }
        write_file(path(data + "/ban") / "banned.txt", "0a000000");
        const auto admin_file = read_text(data + "/admin/admin.txt");
        ASSERT_FALSE(admin_file.empty());
        if (database_alone)
            for (const char* made : {"log", "obj", "tmp"})
                std::filesystem::remove_all(data + "/" + made);

        const auto live = data + "/" + swapped;
        const auto away = live + ".away";
        ASSERT_EQ(::rename(live.c_str(), away.c_str()), 0);
        const auto owner = parsed_owner(data, {"--admin"});
        ASSERT_TRUE(owner);
        EXPECT_FALSE(std::filesystem::exists(live)) << "the start made the folder in the gap";
        std::thread script([&] {
            std::this_thread::sleep_for(gap);
            // As `mv -T`: the copy takes the name, or fails should the start have made it.
            EXPECT_EQ(::rename(away.c_str(), live.c_str()), 0);
        });
        std::uint16_t port = 0;
        std::string failure;
        try {
            port = start_on_a_picked_port(*owner);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        script.join();
        ASSERT_EQ(failure, "") << "the reads did not outlast the gap";
        ASSERT_NE(port, 0);

        // C first: admin mode, were it on, would make it administrator, whom no ban refuses.
        EXPECT_TRUE(banned_client_refused(test::make_client_keys(), port)) << "C was served";
        test::test_client again;
        again.keys = first_keys;
        ASSERT_TRUE(connect_once_listening(again, port));
        ASSERT_EQ(again.handshake(), 0);
        const auto answer = again.ping(0, 0x0a);
        EXPECT_TRUE(answer && answer->status == data_status::none) << "O is no administrator";
        EXPECT_EQ(owner->get<user_admin_set_component>()->size(), 1u);
        EXPECT_FALSE(owner->get<config_component>()->is_admin()) << "admin mode is still on";
        EXPECT_EQ(read_text(data + "/admin/admin.txt"), admin_file);
        owner->stop();
        global_entity.reset();
    }

    // A first start lays out every folder, whatever the operator made beforehand: folders of
    // its own (volumes), or a link through which the database is to be made on another one.
    const struct
    {
        const char* name;
        std::function<void(const std::string& root, const std::string& data)> made;
    } first_starts[] = {
        {"the stored files' and the log's folders made",
         [](const std::string&, const std::string& data) {
             ASSERT_TRUE(std::filesystem::create_directories(data + "/obj"));
             ASSERT_TRUE(std::filesystem::create_directories(data + "/log"));
         }},
        {"a link that names the database to be made",
         [](const std::string& root, const std::string& data) {
             ASSERT_TRUE(std::filesystem::create_directories(data));
             ASSERT_TRUE(std::filesystem::create_directories(root + "/volume"));
             ASSERT_EQ(::symlink((root + "/volume/tavrine_server.db").c_str(), (data + "/tavrine_server.db").c_str()),
                       0);
         }},
    };
    for (const auto& first : first_starts) {
        SCOPED_TRACE(std::string("a first start, ") + first.name);
        test::temp_folder root;
        const auto data = root / "data";
        ASSERT_NO_FATAL_FAILURE(first.made(root.path().string(), data));
        ASSERT_NO_FATAL_FAILURE(made_by_a_run(data));
        for (const char* laid_out : {"admin", "ban", "log", "obj", "tmp"})
            EXPECT_TRUE(std::filesystem::is_directory(data + "/" + laid_out)) << "no " << laid_out;
    }

    for (const char* missing : {"admin", "ban"}) {
        SCOPED_TRACE(std::string(missing) + " folder missing for good");
        test::temp_folder root;
        const auto data = root / "data";
        ASSERT_NO_FATAL_FAILURE(made_by_a_run(data));
        const auto live = data + "/" + missing;
        std::filesystem::remove_all(live);
        const auto said = root / "stderr.txt";
        const int error = lifted(::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_GE(error, 0);
        program server({"--folder", data, "--port", std::to_string(test::free_port()), "--threads", "2", "--admin"},
                       {-1, -1, error});
        ::close(error);
        EXPECT_EQ(server.exit_within(start_patience), std::optional<int>(1)) << "the server went on";
        EXPECT_NE(read_text(said).find("Could not read " + live + " (No such file or directory)"), std::string::npos)
            << read_text(said);
        EXPECT_FALSE(std::filesystem::exists(live)) << "the start made the folder";
    }
}

// At least `bytes` of lines banning 0c000000, each as long as an entry may be: a file whose read
// takes long enough for a change to land inside it.
std::string long_ban_lines(std::size_t bytes)
{
    std::string lines;
    const std::string line = "0c000000" + std::string(991, ' ') + "\n";
    while (lines.size() < bytes)
        lines += line;
    return lines;
}

// `ln -sfn target folder/cur`: a new link renamed over the old one, as a new version is put in
// place.
void point_cur_at(const std::string& folder, const char* target)
{
    const auto next = folder + "/cur.next";
    EXPECT_EQ(::symlink(target, next.c_str()), 0);
    EXPECT_EQ(::rename(next.c_str(), (folder + "/cur").c_str()), 0);
}

// The ban folder's files are links into a folder replaced by flipping a link, as a new version
// is put in place (`cur -> v1` renamed over by `cur -> v2`). Each version bans C once, in
// another file: files read on both sides of a flip would make a list without it. Every reload
// is done with the whole list of one version or fails with the lists kept, and C is never
// served: with one flip per press, landing inside the read, and with the link flipped every
// 2 ms.
TEST(server_program, links_into_a_flipped_folder_are_read_from_one_version)
{
    const struct
    {
        const char* name;
        bool every_2_ms; // else once per press
        std::size_t large; // the bytes of b.txt, which most of the read is spent on
        int presses;
    } rows[] = {
        {"one flip per press", false, 4u << 20, 60},
        {"a flip every 2 ms", true, 1u << 20, 30},
    };
    const std::unordered_set<std::uint32_t> whole{10, 12, 13};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        const std::string data = root.path().string();
        const auto owner = parsed_owner(data);
        ASSERT_TRUE(owner);
        owner->get<config_component>()->set_public(true);

        // C (0a000000) is in v1's a.txt and v2's c.txt; b.txt is long lines of 0c000000.
        const auto large = long_ban_lines(row.large);
        const struct
        {
            const char* name;
            const char* first;
            const char* second;
        } files[] = {{"a.txt", "0a000000", "0d000000"}, {"b.txt", nullptr, nullptr}, {"c.txt", "0d000000", "0a000000"}};
        for (const auto* version : {"v1", "v2"}) {
            ASSERT_TRUE(std::filesystem::create_directories(data + "/versions/" + version));
            for (const auto& file : files)
                write_file(path(data + "/versions/" + version) / file.name,
                           file.first ? (version == std::string("v1") ? file.first : file.second) : large);
        }
        ASSERT_EQ(::symlink("versions/v1", (data + "/cur").c_str()), 0);
        for (const auto& file : files)
            ASSERT_EQ(::symlink(("../cur/" + std::string(file.name)).c_str(), (data + "/ban/" + file.name).c_str()), 0);
        const std::uint16_t port = start_on_a_picked_port(*owner);
        ASSERT_NE(port, 0);
        const auto bans = owner->get<user_ban_set_component>();
        ASSERT_EQ(bans->get(), whole);

        // The flipping thread alone calls it.
        bool on_first = true;
        const auto flip = [&] {
            on_first = !on_first;
            point_cur_at(data, on_first ? "versions/v1" : "versions/v2");
        };
        // How long a read of the ban folder takes, the shortest of a few.
        auto read_time = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            const auto began = std::chrono::steady_clock::now();
            EXPECT_EQ(bans->read(), whole);
            read_time = std::min(read_time, std::chrono::steady_clock::now() - began);
        }

        std::atomic<bool> flipping{row.every_2_ms};
        std::thread flipper;
        if (row.every_2_ms)
            flipper = std::thread([&] {
                while (flipping.load()) {
                    flip();
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        const std::string changed = "Could not read " + data + "/ban (it changed while it was read, " +
                                    std::to_string(max_access_folder_reads) + " reads in a row)";
        const auto client = test::make_client_keys();
        std::mt19937 random(20261216);
        int done = 0;
        for (int press = 0; press < row.presses; ++press) {
            SCOPED_TRACE("press " + std::to_string(press));
            // The ban folder's first listing sets off the flip, somewhere inside the read.
            const auto delay = std::chrono::steady_clock::duration(
                std::uniform_int_distribution<std::int64_t>(0, read_time.count())(random));
            const auto flip_once = [&, delay] {
                std::this_thread::sleep_for(delay);
                flip();
            };
            const auto failure =
                run_changed_at_listing([&] { owner->update(); }, row.every_2_ms ? 0 : 2, {}, flip_once).failure;
            if (failure.empty())
                ++done;
            if (!failure.empty())
                EXPECT_EQ(failure, changed);
            EXPECT_EQ(bans->get(), whole) << (failure.empty() ? "done with a list of both versions" : "the lists changed");
            EXPECT_TRUE(banned_client_refused(client, port)) << "C was served";
        }
        flipping.store(false);
        if (flipper.joinable())
            flipper.join();
        if (!row.every_2_ms)
            EXPECT_EQ(done, row.presses) << "a single flip is outlasted by the next read";
        owner->stop();
        global_entity.reset();
    }
}

// As above, with a link the old version gives no file: in v1 a.txt is missing (the link names
// nothing) or a folder (passed over as a sub-folder), and c.txt bans C; in v2 a.txt bans C and
// c.txt another client. A link that names nothing is read again until the last read; the link
// is flipped once on the read that passes a.txt over (the last, or the first), while the long
// b.txt is read. Passing a.txt over and reading c.txt from v2 would make a list without C. Under
// the start, `u` and `r`, every press is done with one version's whole list or fails with the
// lists kept, and C is never served.
TEST(server_program, a_link_passed_over_before_a_flip_is_checked_at_the_end_of_its_read)
{
    const struct
    {
        const char* name;
        bool folder; // v1's a.txt, else missing
        std::size_t flipped_at; // the listing: the admin folder is listed first, once
    } rows[] = {
        {"a link that names nothing", false, 1 + max_access_folder_reads},
        {"a link to a sub-folder", true, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        const std::string data = root.path().string();
        // The folders laid out by a first start.
        {
            const auto owner = parsed_owner(data);
            ASSERT_TRUE(owner);
            global_entity.reset();
        }
        ASSERT_TRUE(std::filesystem::create_directories(data + "/versions/v1"));
        ASSERT_TRUE(std::filesystem::create_directories(data + "/versions/v2"));
        if (row.folder)
            ASSERT_TRUE(std::filesystem::create_directories(data + "/versions/v1/a.txt"));
        write_file(path(data + "/versions/v1") / "c.txt", "0a000000");
        write_file(path(data + "/versions/v2") / "a.txt", "0a000000");
        write_file(path(data + "/versions/v2") / "c.txt", "0d000000");
        write_file(path(data + "/ban") / "b.txt", long_ban_lines(4u << 20));
        for (const char* file : {"a.txt", "c.txt"})
            ASSERT_EQ(::symlink(("../cur/" + std::string(file)).c_str(), (data + "/ban/" + file).c_str()), 0);
        const std::unordered_set<std::uint32_t> v1_list{10, 12};
        const std::unordered_set<std::uint32_t> v2_list{10, 12, 13};

        const auto point_at = [&](const char* version) { point_cur_at(data, version); };
        // How long a read of the ban folder takes, the shortest of a few: most of it is b.txt's.
        point_at("versions/v2");
        auto read_time = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 3; ++i) {
            const auto began = std::chrono::steady_clock::now();
            for_each_access_line(data + "/ban", "ban", [] {}, [](std::string_view) { return true; });
            read_time = std::min(read_time, std::chrono::steady_clock::now() - began);
        }

        // What the command failed with, empty when it was done. Each press begins on v1, and the
        // flip to v2 is set off at the row's listing, to land somewhere inside that read.
        std::mt19937 random(20261217);
        const auto under_flip = [&](const std::function<void()>& command) {
            point_at("versions/v1");
            const auto delay = std::chrono::steady_clock::duration(
                std::uniform_int_distribution<std::int64_t>(0, read_time.count())(random));
            const auto outcome = run_changed_at_listing(command, row.flipped_at, {}, [&, delay] {
                std::this_thread::sleep_for(delay);
                point_at("versions/v2");
            });
            EXPECT_GE(outcome.listings, row.flipped_at) << "the reads were not as meant";
            return outcome.failure;
        };
        const std::string changed = "Could not read " + data + "/ban (it changed while it was read, " +
                                    std::to_string(max_access_folder_reads) + " reads in a row)";
        const auto client = test::make_client_keys();
        constexpr int presses = 6;

        for (int press = 0; press < presses; ++press) {
            SCOPED_TRACE("start, press " + std::to_string(press));
            const auto owner = parsed_owner(data);
            ASSERT_TRUE(owner);
            owner->get<config_component>()->set_public(true);
            std::uint16_t port = 0;
            const auto failure = under_flip([&] { port = start_on_a_picked_port(*owner); });
            if (failure.empty()) {
                const auto bans = owner->get<user_ban_set_component>()->get();
                EXPECT_TRUE(bans == v1_list || bans == v2_list) << "done with a list of both versions";
                EXPECT_TRUE(banned_client_refused(client, port)) << "C was served";
                owner->stop();
            } else {
                EXPECT_EQ(failure, changed); // and nothing was started
            }
            global_entity.reset();
        }

        point_at("versions/v1");
        const auto owner = parsed_owner(data);
        ASSERT_TRUE(owner);
        owner->get<config_component>()->set_public(true);
        const std::uint16_t port = start_on_a_picked_port(*owner);
        ASSERT_NE(port, 0);
        const auto bans = owner->get<user_ban_set_component>();
        ASSERT_EQ(bans->get(), v1_list);
        const struct
        {
            const char* name;
            std::function<void()> run;
        } commands[] = {
            {"u", [&] { owner->update(); }},
            {"r", [&] { owner->restart(); }},
        };
        for (const auto& command : commands)
            for (int press = 0; press < presses; ++press) {
                SCOPED_TRACE(std::string(command.name) + ", press " + std::to_string(press));
                const auto before = bans->get();
                const auto failure = under_flip(command.run);
                if (failure.empty()) {
                    EXPECT_TRUE(bans->get() == v1_list || bans->get() == v2_list)
                        << "done with a list of both versions";
                } else {
                    EXPECT_EQ(failure, changed);
                    EXPECT_EQ(bans->get(), before) << "the lists changed";
                }
                EXPECT_TRUE(banned_client_refused(client, port)) << "C was served";
            }
        owner->stop();
        global_entity.reset();
    }
}

// Admin mode makes its administrator between a restart's read of the folders and its stop: the
// administrator stays one after the restart (served again on a private server), though the
// folders read before did not list it.
TEST(server_program, an_administrator_admin_mode_makes_during_a_restart_stays_one)
{
    test::temp_folder root;
    const auto owner = started_in_admin_mode(root.path().string());
    ASSERT_TRUE(owner);
    const std::uint16_t port = owner->get<config_component>()->port;

    test::test_client first;
    set_restart_hook([&] {
        ASSERT_TRUE(connect_once_listening(first, port));
        ASSERT_EQ(first.handshake(), 0);
    });
    EXPECT_NO_THROW(owner->restart());
    set_restart_hook({});
    EXPECT_FALSE(read_text(root / "admin/admin.txt").empty());
    test::test_client again;
    again.keys = first.keys;
    ASSERT_TRUE(connect_once_listening(again, port));
    EXPECT_EQ(again.handshake(), 0) << "the administrator admin mode made is refused";
    owner->stop();
    global_entity.reset();
}

// The handshake that admin mode makes the first administrator has ended admin mode when the
// operator presses `u` or `r`, and makes its user the administrator (admin.txt written) only
// once the admin folder's read has begun: after its listing, or between the restart's reads
// and its stop. The user stays an administrator, and its new connection is served (a private
// server refuses anyone else), though the folder as read did not name it.
TEST(server_program, an_administrator_admin_mode_makes_during_a_reload_or_restart_stays_one)
{
    enum class made_at { listing, restart_read };
    const struct
    {
        const char* name;
        char key;
        made_at at;
    } rows[] = {
        {"u, made once the admin folder is listed", 'u', made_at::listing},
        {"r, made once the admin folder is listed", 'r', made_at::listing},
        {"r, made between the reads and the stop", 'r', made_at::restart_read},
    };
    constexpr auto patience = std::chrono::seconds(60);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        const auto owner = started_in_admin_mode(root.path().string());
        ASSERT_TRUE(owner);
        const std::uint16_t port = owner->get<config_component>()->port;

        // The handshake, admin mode ended, waits to be released; the release waits for its end.
        std::promise<void> ended;
        std::promise<void> released;
        std::promise<void> made;
        const auto release = released.get_future().share();
        set_admin_mode_hook([&] {
            ended.set_value();
            release.wait_for(patience);
        });
        test::test_client first;
        std::uint8_t refused = 0xff;
        std::thread client([&] {
            if (connect_once_listening(first, port))
                refused = first.handshake();
            made.set_value();
        });
        const auto handshake_made = made.get_future();
        bool was_released = false;
        const auto release_once = [&] {
            if (std::exchange(was_released, true))
                return;
            released.set_value();
            handshake_made.wait_for(patience);
        };
        EXPECT_EQ(ended.get_future().wait_for(patience), std::future_status::ready);
        if (row.at == made_at::listing)
            set_access_listing_hook(release_once);
        else
            set_restart_hook(release_once);
        if (row.key == 'u')
            EXPECT_NO_THROW(owner->update());
        else
            EXPECT_NO_THROW(owner->restart());
        set_access_listing_hook({});
        set_restart_hook({});
        EXPECT_TRUE(was_released);
        release_once();
        client.join();
        set_admin_mode_hook({});

        EXPECT_EQ(refused, 0);
        EXPECT_FALSE(read_text(root / "admin/admin.txt").empty());
        EXPECT_EQ(owner->get<user_admin_set_component>()->size(), 1u);
        test::test_client again;
        again.keys = first.keys;
        ASSERT_TRUE(connect_once_listening(again, port));
        EXPECT_EQ(again.handshake(), 0) << "the administrator admin mode made is refused";
        owner->stop();
        global_entity.reset();
    }
}

// The first user connects twice at once to a fresh private server in admin mode: the handshake
// that takes admin mode makes the user the administrator while the other asks whether the user
// may enter. Both are served, and the user is the one administrator, named by admin.txt and by
// one audit line. The make is held (the admin mode hook waits), or its audit line is (audit.log
// a pipe nobody reads yet, so the line waits in its open), until the second connection is
// answered: with a slow disk or log the second was once refused as a stranger. Unheld, the two
// race in many rounds, a fresh server each: a new user (both handshakes register it) and one
// whose row was written before (both go straight to the decision).
TEST(server_program, both_connections_of_the_first_user_at_once_are_served)
{
    enum class held_by { nothing, make, audit_line };
    const struct
    {
        const char* name;
        held_by hold;
        bool known; // the user's row written before the connections
        int rounds;
    } rows[] = {
        {"the make held while the second connection asks", held_by::make, false, 1},
        {"the audit line held while the second connection asks", held_by::audit_line, false, 1},
        {"the two racing, the user new", held_by::nothing, false, 30},
        {"the two racing, the user's row written before", held_by::nothing, true, 30},
    };
    // The hold ends once the second connection is answered, or after this should the answer
    // wait for the hold itself (the second queued behind the make, or behind the audit log).
    constexpr auto decision_bound = std::chrono::seconds(10);
    constexpr auto patience = std::chrono::seconds(60);
    // In place of the refusal code: no connection made, or no answer before the client gave up.
    constexpr std::uint8_t unconnected = 0xff;
    constexpr std::uint8_t unanswered = 0xfe;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int refused_rounds = 0;
        std::string last_refusal;
        // A round that fails otherwise ends the row: the rest would say the same.
        const bool failed_before = ::testing::Test::HasFailure();
        for (int round = 0; round < row.rounds && ::testing::Test::HasFailure() == failed_before; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            test::temp_folder root;
            const auto owner = started_in_admin_mode(root.path().string());
            ASSERT_TRUE(owner);
            const std::uint16_t port = owner->get<config_component>()->port;
            const std::string audit_log = owner->get<paths_component>()->log_folder + "/audit.log";
            test::test_client first;
            test::test_client second;
            second.keys = first.keys;
            const auto& keys = first.keys;
            const std::string dilithium = keys->get<dilithium_component>()->public_key();
            const std::string ed25519(keys->get<ed25519_component>()->public_key());
            const std::string kyber = keys->get<kyber_component>()->public_key();
            const std::string hash = make_key_hash(dilithium, ed25519, kyber);
            if (row.known)
                ASSERT_NE(user_insert({dilithium, ed25519, kyber}, hash, true, 1), 0u);

            std::promise<void> entered_make;
            std::promise<void> decided;
            const auto release_make = decided.get_future().share();
            if (row.hold == held_by::make)
                set_admin_mode_hook([&] {
                    entered_make.set_value();
                    release_make.wait_for(patience);
                });
            if (row.hold == held_by::audit_line) {
                std::filesystem::remove(audit_log);
                ASSERT_EQ(::mkfifo(audit_log.c_str(), 0600), 0) << std::strerror(errno);
            }

            std::promise<void> go;
            const auto both_connected = go.get_future().share();
            const auto connected_handshake = [&](test::test_client& client,
                                                 std::shared_future<void> start) -> std::uint8_t {
                if (!connect_once_listening(client, port))
                    return unconnected;
                // A held handshake waits for the hold's end, past the usual limit.
                client.socket->time_limit = patience;
                start.wait();
                try {
                    return client.handshake();
                } catch (const std::exception&) {
                    return unanswered;
                }
            };
            std::future<std::uint8_t> second_answer;
            auto first_answer = std::async(std::launch::async, connected_handshake, std::ref(first), both_connected);
            if (row.hold == held_by::nothing) {
                second_answer = std::async(std::launch::async, connected_handshake, std::ref(second), both_connected);
                go.set_value();
            } else {
                go.set_value();
                // The hold reached: the hook runs, or admin mode is taken (the audit line comes after).
                if (row.hold == held_by::make)
                    EXPECT_EQ(entered_make.get_future().wait_for(patience), std::future_status::ready);
                else
                    EXPECT_TRUE(test::eventually([&] { return !owner->get<config_component>()->is_admin(); }));
                second_answer = std::async(std::launch::async, connected_handshake, std::ref(second), both_connected);
                second_answer.wait_for(decision_bound);
            }
            decided.set_value();
            int audit_reader = -1;
            std::string audit;
            if (row.hold == held_by::audit_line) {
                // Read, so that the line held in its open, and every later one, is written.
                audit_reader = ::open(audit_log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                EXPECT_GE(audit_reader, 0) << std::strerror(errno);
            }
            const std::uint8_t first_refused = first_answer.get();
            const std::uint8_t second_refused = second_answer.get();
            set_admin_mode_hook({});

            const std::string made_line = "Admin mode made " + base58_encode(hash) + " an administrator";
            if (audit_reader >= 0)
                EXPECT_TRUE(test::eventually([&] {
                    char chunk[1024];
                    for (ssize_t count; (count = ::read(audit_reader, chunk, sizeof chunk)) > 0;)
                        audit.append(chunk, static_cast<std::size_t>(count));
                    return audit.find(made_line) != std::string::npos;
                }));
            else
                audit = read_text(audit_log);

            if (first_refused != 0 || second_refused != 0) {
                ++refused_rounds;
                last_refusal = "round " + std::to_string(round) + ": " + std::to_string(first_refused) + " and " +
                               std::to_string(second_refused);
            } else {
                const auto first_ping = first.ping();
                const auto second_ping = second.ping();
                EXPECT_TRUE(first_ping && second_ping && first_ping->status == data_status::none &&
                            second_ping->status == data_status::none);
            }
            EXPECT_EQ(owner->get<user_admin_set_component>()->get(), (std::unordered_set<std::string>{hash}));
            EXPECT_EQ(read_text(root / "admin/admin.txt"), base58_encode(hash));
            EXPECT_EQ(test::count_of(audit, made_line), 1u) << audit;
            owner->stop();
            global_entity.reset();
            if (audit_reader >= 0)
                ::close(audit_reader);
        }
        EXPECT_EQ(refused_rounds, 0) << "of " << row.rounds << " rounds a connection was refused, the last "
                                     << last_refusal;
    }
}

// While admin mode's make waits on its file (the admin mode hook holds it, as a slow disk
// would), the make holds nothing else: another user's handshake is refused at once, and a reload
// ends, its list, read before admin.txt was written, taking the user being made in. Once the make
// ends, the user is the one administrator and its new connection is served.
TEST(server_program, a_make_held_on_its_file_holds_no_other_handshake_nor_a_reload)
{
    constexpr auto patience = std::chrono::seconds(60);
    constexpr auto bound = std::chrono::seconds(10);
    test::temp_folder root;
    const auto owner = started_in_admin_mode(root.path().string());
    ASSERT_TRUE(owner);
    const std::uint16_t port = owner->get<config_component>()->port;

    std::promise<void> entered_make;
    std::promise<void> released;
    const auto release = released.get_future().share();
    set_admin_mode_hook([&] {
        entered_make.set_value();
        release.wait_for(patience);
    });
    test::test_client first;
    auto first_answer = test::run_async([&]() -> int {
        if (!connect_once_listening(first, port))
            return -1;
        first.socket->time_limit = patience;
        return first.handshake();
    });
    ASSERT_EQ(entered_make.get_future().wait_for(patience), std::future_status::ready);

    test::test_client stranger;
    auto stranger_answer = test::run_async([&]() -> int {
        if (!connect_once_listening(stranger, port))
            return -1;
        return stranger.handshake();
    });
    auto reloaded = test::run_async([&] { owner->update(); });
    const bool stranger_in_time = stranger_answer.wait_for(bound) == std::future_status::ready;
    const bool reload_in_time = reloaded.wait_for(bound) == std::future_status::ready;
    released.set_value();
    EXPECT_TRUE(stranger_in_time) << "another user's handshake waited for the make";
    EXPECT_TRUE(reload_in_time) << "the reload waited for the make";
    EXPECT_EQ(stranger_answer.get(), static_cast<int>(socket_error::invalid_access));
    EXPECT_NO_THROW(reloaded.get());
    EXPECT_EQ(first_answer.get(), 0);
    set_admin_mode_hook({});

    const auto& keys = first.keys;
    const std::string hash =
        make_key_hash(keys->get<dilithium_component>()->public_key(),
                      std::string(keys->get<ed25519_component>()->public_key()), keys->get<kyber_component>()->public_key());
    EXPECT_EQ(owner->get<user_admin_set_component>()->get(), (std::unordered_set<std::string>{hash}));
    EXPECT_EQ(read_text(root / "admin/admin.txt"), base58_encode(hash));
    const auto ping = first.ping();
    EXPECT_TRUE(ping && ping->status == data_status::none) << "the administrator lost its connection";
    test::test_client again;
    again.keys = first.keys;
    ASSERT_TRUE(connect_once_listening(again, port));
    EXPECT_EQ(again.handshake(), 0) << "the administrator admin mode made is refused";
    owner->stop();
    global_entity.reset();
}

// A start whose picked port another socket took before the server bound it, for its listener
// or its UDP socket, is tried again on another pick and serves there: the program's start (also
// one without standard error, which cannot say why it ended) and an owner's in this process
// alike. A start that fails otherwise ends at its first try: the program's status is told, the
// owner's failure thrown.
TEST(server_program, a_start_whose_pick_was_taken_meanwhile_serves_on_another)
{
    const struct
    {
        const char* name;
        bool in_process;
        bool udp;
        bool error_closed = false;
    } rows[] = {
        {"the program, its listener's port taken", false, false},
        {"the program, its UDP socket's port taken", false, true},
        {"the program without standard error, its listener's port taken", false, false, true},
        {"the program without standard error, its UDP socket's port taken", false, true, true},
        {"an owner in this process, its listener's port taken", true, false},
        {"an owner in this process, its UDP socket's port taken", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        // The first pick is held before the start binds it, as another socket may take it.
        const std::uint16_t taken = test::free_port();
        port_holder holder;
        holder.hold(taken, row.udp);
        std::vector<std::uint16_t> picks;
        const auto pick = [&] {
            picks.push_back(picks.empty() ? taken : test::free_port());
            return picks.back();
        };
        std::optional<program> server;
        std::shared_ptr<owner_entity> owner;
        std::uint16_t port = 0;
        if (row.in_process) {
            owner = parsed_owner(root.path().string(), {"--admin"});
            ASSERT_TRUE(owner);
            port = start_on_a_picked_port(*owner, pick);
        } else {
            port = started(server, {"--folder", root.path().string(), "--admin", "--threads", "2"}, pick,
                           row.error_closed);
        }
        EXPECT_EQ(picks.size(), 2u);
        ASSERT_NE(port, 0);
        EXPECT_EQ(port, picks.back());

        test::test_client first;
        ASSERT_TRUE(connect_once_listening(first, port));
        ASSERT_EQ(first.handshake(), 0);
        const auto answer = first.ping();
        EXPECT_TRUE(answer && answer->status == data_status::none);
        if (owner) {
            owner->stop();
            global_entity.reset();
        } else {
            EXPECT_EQ(server->stop(), 0);
        }
    }

    int picks = 0;
    const auto pick = [&] {
        ++picks;
        return test::free_port();
    };
    for (const bool error_closed : {false, true}) {
        // Status 1, as for a port taken: what it said tells them apart, or, where it could say
        // nothing, the port that nothing holds.
        SCOPED_TRACE(error_closed ? "the program without standard error, on a data folder that cannot be made"
                                  : "the program, on a data folder that cannot be made");
        picks = 0;
        std::optional<program> server;
        std::uint16_t port = 1;
        EXPECT_NONFATAL_FAILURE(
            port = started(server, {"--folder", "/proc/no-such-root", "--threads", "2"}, pick, error_closed),
            "it ended with status 1;");
        EXPECT_EQ(port, 0);
        EXPECT_EQ(picks, 1);
    }
    {
        SCOPED_TRACE("an owner in this process, its ban folder a plain file");
        picks = 0;
        test::temp_folder root;
        const auto owner = parsed_owner(root.path().string());
        ASSERT_TRUE(owner);
        std::filesystem::remove_all(root / "ban");
        write_file(path(root / "ban"), "");
        std::string failure;
        try {
            start_on_a_picked_port(*owner, pick);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "Could not read " + root / "ban" + " (Not a directory)");
        EXPECT_EQ(picks, 1);
        global_entity.reset();
    }
}

// A start whose port another process holds ends with status 1 and a line that says what could
// not be bound and why, rather than run on serving nothing: the port of its listener, or the
// same port of its UDP socket, also when the holder lets the port be shared (SO_REUSEADDR):
// a server sharing it would lose datagrams to the holder.
TEST(server_program, a_start_on_a_taken_port_ends_saying_so)
{
    const struct
    {
        const char* name;
        bool udp;
        bool shared;
    } rows[] = {
        {"TCP listener", false, false},
        {"UDP socket", true, false},
        {"UDP socket that lets the port be shared", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        const std::uint16_t port = test::free_port();
        port_holder holder;
        holder.hold(port, row.udp, row.shared);
        const auto said = root / "stderr.txt";
        const int error = lifted(::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        ASSERT_GE(error, 0);
        program server({"--folder", root / "data", "--port", std::to_string(port), "--threads", "2"}, {-1, -1, error});
        ::close(error);
        EXPECT_EQ(server.exit_within(start_patience), std::optional<int>(1)) << "the server went on";
        EXPECT_NE(read_text(said).find(std::string(row.udp ? "The UDP socket" : "The TCP listener") +
                                       " could not bind [::]:" + std::to_string(port) + " (Address already in use)"),
                  std::string::npos)
            << read_text(said);
    }
}

// A start without some of its standard streams (`<&-`, `>&-`, `2>&-`, alone and together) has
// them on /dev/null, not on the first descriptors it makes: fd 1 was once the console's wake-up
// event, which took the prompt "Abcdef: " (the administrator's name for the server, 8 bytes) as
// a wake-up and spun, never reading a key again; fd 0 was that event, so the console never saw
// its input end. Users are served, a console with input reads `x` and stops the server with 0,
// and one without says its input has ended and stops with 0 on SIGTERM.
TEST(server_program, a_start_without_standard_streams_has_them_on_dev_null)
{
    const struct
    {
        const char* name;
        bool input, output, error; // which are closed
    } rows[] = {
        {"<&-", true, false, false},       {">&-", false, true, false},      {"2>&-", false, false, true},
        {">&- 2>&-", false, true, true},    {"<&- >&- 2>&-", true, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        test::temp_folder root;
        piped_console console; // its input alone: what the console shows goes to a file or nowhere
        constexpr int closed = standard_streams::closed;
        std::optional<program> server;
        const auto port = on_a_picked_port([&](std::uint16_t picked) {
            server.emplace(std::vector<std::string>{"--folder", root.path().string(), "--port", std::to_string(picked),
                                                    "--admin", "--threads", "2"},
                           standard_streams{row.input ? closed : console.streams().input, row.output ? closed : -1,
                                            row.error ? closed : -1});
            return server->serving_on(picked, [&] { return holds_both_sockets(server->pid(), picked); }, start_patience);
        });
        ASSERT_NE(port, 0);
        console.close_program_ends();

        test::test_client administrator;
        ASSERT_TRUE(connect_once_listening(administrator, port));
        ASSERT_EQ(administrator.handshake(), 0);
        server_edit_request rename;
        rename.mask = server_edit_request::mask_name;
        rename.name = "Abcdef";
        const auto renamed = std::dynamic_pointer_cast<server_edit_response>(
            make_data(administrator.socket->write_read(rename.serialize())));
        ASSERT_TRUE(renamed && renamed->status == data_status::none);
        if (!row.input) // the access screen, then the 8-byte prompt
            console.send('a');
        const auto answer = administrator.ping();
        EXPECT_TRUE(answer && answer->status == data_status::none) << "the administrator was not served";

        const std::pair<int, bool> streams[] = {{0, row.input}, {1, row.output}, {2, row.error}};
        for (const auto& [stream, was_closed] : streams) {
            if (!was_closed)
                continue;
            std::error_code error;
            const auto named = std::filesystem::read_symlink(
                "/proc/" + std::to_string(server->pid()) + "/fd/" + std::to_string(stream), error);
            EXPECT_EQ(named.string(), "/dev/null") << "fd " << stream << ": " << error.message();
        }
        if (row.input) {
            const auto info = root / "log/info.log";
            EXPECT_TRUE(test::eventually([&] {
                return read_text(info).find("The console's input has ended") != std::string::npos;
            })) << read_text(info);
            EXPECT_EQ(server->stop_within(SIGTERM, std::chrono::seconds(10)), std::optional<int>(0));
        } else {
            console.send('x');
            EXPECT_EQ(server->exit_within(std::chrono::seconds(20)), std::optional<int>(0)) << "x was not read";
        }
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
