// The server program under load and abuse on loopback, as an operator runs it: the real
// tavrine_server in a child process on a free port and a temporary folder, its memory read
// from /proc, driven by clients of the project's own: blocking ones (load_client) for the
// abuse and the handshakes, asynchronous ones on `--loops` shared event loops (async_load)
// for the round trips, so that the load program does not take the machine from the server.
//
// 1. Abuse: `--keep` well-behaved clients hold their sessions and ping steadily while, for
//    `--rounds` rounds, `--bad` clients of each kind misbehave: connect and stay silent,
//    send part of a frame, send a frame longer than it announces, or close in the middle of
//    the handshake request. Each of these must be dropped by the server (the frame step
//    limit), every ping of the kept clients must succeed, and the server's resident memory
//    after the last round may not exceed that after the middle one by more than
//    `--growth-kib` (the first rounds fill glibc's per-thread arenas).
// 2. Throughput: handshakes per second and ping round trips per second for each count of
//    `--clients`, `--seconds` each, with the server's own CPU time (user and system, from
//    /proc/<pid>/stat) per handshake and per ping, beside the CPU time of the cryptographic
//    steps the server takes for one handshake, timed here with the same classes.
// 3. The request path's cost: as many clients against the echo server (bench/echo_server.cpp,
//    the TCP machine's framing and threading with nothing behind it) with frames of the
//    encrypted ping's sizes; echoes per second and the echo server's CPU per echo beside the
//    pings and the server's CPU per ping, and the load program's own CPU for each.
// 4. Idle sessions: a server of its own, freshly started, holds `--idle` sessions, each with
//    a device of its own, of `--idle-users` users (0 for a user each), opened with a
//    handshake and one ping and then left idle; its VmRSS
//    before and after, over the count, is its memory per idle session, which may not exceed
//    `--idle-bytes`. The descriptor limit is raised to its hard limit for both processes.
// `--phases` picks some of abuse, throughput (2 and 3) and idle; all by default.
// Then the server is stopped with SIGTERM and must end within 20 s. Exit status 0 only when
// every check held.
#include "async_load.h"
#include "load_client.h"

#include "crypto/aes_gcm.h"
#include "crypto/dilithium_object.h"
#include "crypto/dilithium_verifier.h"
#include "crypto/ed25519_object.h"
#include "crypto/ed25519_verifier.h"
#include "crypto/key_hash.h"
#include "crypto/kyber_encrypter.h"
#include "crypto/kyber_object.h"
#include "crypto/random.h"
#include "net/handshake_request.h"
#include "net/handshake_request_view.h"
#include "net/free_port.h"
#include "net/handshake_response.h"
#include "message/server/server_ping_request.h"
#include "net/socket_session.h"
#include "net/tcp_message_header.h"

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tav;
using steady = std::chrono::steady_clock;

struct settings
{
    std::string server;
    std::string echo;
    std::vector<int> clients{1, 16, 256};
    double seconds = 3;
    int keep = 16;
    int bad = 64;
    int rounds = 4;
    int threads = 0;
    int loops = 2; // event loops the asynchronous clients share
    long growth_kib = 2048;
    int idle = 9000;
    int idle_users = 1; // users the idle sessions share; 0 for one each
    long idle_bytes = 8192;
    double idle_hold = 0; // seconds the idle sessions stay held after the reading, to look at the server
    std::vector<std::string> phases{"abuse", "throughput", "idle"};

    bool runs(std::string_view phase) const { return std::find(phases.begin(), phases.end(), phase) != phases.end(); }
};

double seconds_since(steady::time_point start)
{
    return std::chrono::duration<double>(steady::now() - start).count();
}

// Resident and peak resident memory of a process in KiB, from /proc/<pid>/status.
struct memory
{
    long rss = 0;
    long hwm = 0;
};

memory read_memory(pid_t pid)
{
    memory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        fields >> key >> value;
        if (key == "VmRSS:")
            m.rss = value;
        else if (key == "VmHWM:")
            m.hwm = value;
    }
    return m;
}

// CPU time a process has used so far, in seconds: utime and stime of /proc/<pid>/stat.
struct cpu_time
{
    double user = 0;
    double system = 0;

    double total() const { return user + system; }
    cpu_time operator-(const cpu_time& earlier) const { return {user - earlier.user, system - earlier.system}; }
};

cpu_time read_cpu(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The command name may hold spaces; the fields counted here start after its ')'.
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos)
        return {};
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    // State is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    double user = 0, system = 0;
    fields >> user >> system;
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {user / tick, system / tick};
}

// CPU time of the calling thread in seconds: on a shared machine a step's own cost, whatever
// else runs meanwhile.
double thread_seconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Mean thread CPU time of one call of `step` in microseconds, over at least `budget` seconds.
template <typename Step>
double microseconds_per(Step step, double budget = 0.2)
{
    step();
    long calls = 0;
    const double start = thread_seconds();
    double spent = 0;
    do {
        step();
        ++calls;
        spent = thread_seconds() - start;
    } while (spent < budget || calls < 20);
    return spent * 1e6 / static_cast<double>(calls);
}

// One server handshake's steps, each timed with the classes and arguments the server's TCP
// machine uses on a real request from a client with fresh keys.
struct handshake_costs
{
    // The cryptographic primitives.
    double key_hash = 0;
    double dilithium_verify = 0;
    double ed25519_verify = 0;
    double kyber_encapsulate = 0;
    double dilithium_sign = 0;
    double ed25519_sign = 0;
    // The steps around them: the request's check, the response buffer with its random
    // padding, the session id and the session's cipher.
    double request_view = 0;
    double response_padding = 0;
    double session_id = 0;
    double session_cipher = 0;

    double primitives() const
    {
        return key_hash + dilithium_verify + ed25519_verify + kyber_encapsulate + dilithium_sign + ed25519_sign;
    }
    double around() const { return request_view + response_padding + session_id + session_cipher; }
};

handshake_costs measure_handshake_steps()
{
    // The client's side: a signed request as handshake_socket sends it.
    dilithium_object client_dilithium(true);
    ed25519_object client_ed25519(true);
    kyber_object client_kyber(true);
    handshake_request request;
    request.set_kyber_public_key(client_kyber.public_key());
    request.set_ed25519_public_key(client_ed25519.public_key());
    request.set_dilithium_public_key(client_dilithium.public_key());
    request.set_ed25519_signature(client_ed25519.sign(request.signed_data()));
    request.set_dilithium_signature(client_dilithium.sign(request.signed_data()));
    const std::string_view packet = request.data();

    // The server's side.
    const dilithium_object server_dilithium(true);
    ed25519_object server_ed25519(true);
    kyber_encrypter peer_kyber;
    peer_kyber.set_public_key(client_kyber.public_key());
    const std::string response_signed = random_bytes(handshake_response::signed_field.width);
    const std::string secret = random_bytes(32);

    handshake_costs costs;
    costs.request_view = microseconds_per([&] {
        const handshake_request_view view(packet.size(), packet.data());
        if (!view.valid())
            throw std::runtime_error("the timed handshake request is not valid");
    });
    costs.key_hash = microseconds_per([&] {
        (void)make_key_hash(request.dilithium_public_key(), request.ed25519_public_key(), request.kyber_public_key());
    });
    costs.dilithium_verify = microseconds_per([&] {
        if (!dilithium_verifier(request.dilithium_public_key())
                 .verify(request.signed_data(), request.dilithium_signature()))
            throw std::runtime_error("the timed Dilithium5 signature does not verify");
    });
    costs.ed25519_verify = microseconds_per([&] {
        if (!ed25519_verifier(request.ed25519_public_key()).verify(request.signed_data(), request.ed25519_signature()))
            throw std::runtime_error("the timed Ed25519 signature does not verify");
    });
    costs.kyber_encapsulate = microseconds_per([&] {
        std::string cipher_text;
        (void)peer_kyber.encapsulate(cipher_text);
    });
    // Signing time varies with the message (rejected attempts): each call signs other bytes.
    std::uint64_t counter = 0;
    std::string signed_bytes = response_signed;
    costs.dilithium_sign = microseconds_per([&] {
        ++counter;
        std::memcpy(signed_bytes.data(), &counter, sizeof counter);
        (void)server_dilithium.sign(signed_bytes);
    });
    costs.ed25519_sign = microseconds_per([&] { (void)server_ed25519.sign(response_signed); });
    costs.response_padding = microseconds_per([&] { (void)handshake_response(); });
    costs.session_id = microseconds_per([&] { (void)random_bytes(4); });
    costs.session_cipher = microseconds_per([&] { (void)socket_session(nullptr, secret.data(), secret.size()); });
    return costs;
}

void print_handshake_steps(const handshake_costs& c)
{
    std::printf("one server handshake's steps, timed here (thread CPU, us):\n");
    std::printf("  key hash %.1f, Dilithium5 verify %.1f, Ed25519 verify %.1f, Kyber-1024 encapsulate %.1f,\n",
                c.key_hash, c.dilithium_verify, c.ed25519_verify, c.kyber_encapsulate);
    std::printf("  Dilithium5 sign %.1f, Ed25519 sign %.1f: primitives %.1f\n", c.dilithium_sign, c.ed25519_sign,
                c.primitives());
    std::printf("  request check %.1f, response padding %.1f, session id %.1f, session cipher %.1f: around them %.1f\n",
                c.request_view, c.response_padding, c.session_id, c.session_cipher, c.around());
}

// Open descriptors of a process: its connections among them.
long open_descriptors(pid_t pid)
{
    boost::system::error_code ec;
    long count = 0;
    for (boost::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++count;
    return count;
}

int open_socket(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The server program in a child process, its output in its folder's server.out.
class server_process
{
public:
    // Starts the server once to create its database, makes the server public there (it is
    // private when created), and starts it again.
    explicit server_process(const settings& options)
        : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-load-%%%%-%%%%")),
          port(test::free_port())
    {
        boost::filesystem::create_directories(folder_);
        start(options);
        if (int status = 0; !stop(status))
            throw std::runtime_error("the server did not stop after its first start");
        make_public();
        start(options);
    }

    // The echo server on the same threads, in a folder of its own for its output.
    struct echo_tag
    {
    };
    server_process(const settings& options, echo_tag)
        : folder_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("tav-echo-%%%%-%%%%")),
          port(test::free_port())
    {
        boost::filesystem::create_directories(folder_);
        start_program(with_threads({options.echo, "--port", std::to_string(port)}, options));
    }

    void start(const settings& options)
    {
        start_program(
            with_threads({options.server, "--folder", folder_.string(), "--port", std::to_string(port)}, options));
    }

    static std::vector<std::string> with_threads(std::vector<std::string> args, const settings& options)
    {
        if (options.threads > 0) {
            args.push_back("--threads");
            args.push_back(std::to_string(options.threads));
        }
        return args;
    }

    void start_program(std::vector<std::string> args)
    {
        const std::string output = (folder_ / "server.out").string();
        pid = ::fork();
        if (pid == 0) {
            const int null_in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(null_in, 0);
            ::dup2(out, 1);
            ::dup2(out, 2);
            std::vector<char*> argv;
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            std::_Exit(127);
        }
        if (pid < 0)
            throw std::runtime_error("fork");
        // Listening once a connection succeeds; the first start also creates the database.
        const auto start = steady::now();
        for (;;) {
            if (const int fd = open_socket(port); fd >= 0) {
                ::close(fd);
                break;
            }
            if (int status = 0; ::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                throw std::runtime_error("the server ended at start-up; see " + output);
            }
            if (seconds_since(start) > 30)
                throw std::runtime_error("the server did not listen within 30 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    ~server_process()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        boost::system::error_code ignored;
        boost::filesystem::remove_all(folder_, ignored);
    }

    // SIGTERM, then up to 20 s for the process to end. False when it hung (then killed).
    bool stop(int& status)
    {
        ::kill(pid, SIGTERM);
        const auto start = steady::now();
        while (seconds_since(start) < 20) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    memory read() const { return read_memory(pid); }
    long descriptors() const { return open_descriptors(pid); }

    void make_public() const
    {
        sqlite3* db = nullptr;
        const std::string file = (folder_ / "tavrine_server.db").string();
        const bool done = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                          sqlite3_exec(db, "UPDATE config SET secret = 0", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(db);
        if (!done)
            throw std::runtime_error("cannot make the server public in " + file);
    }

private:
    boost::filesystem::path folder_;

public:
    std::uint16_t port;
    pid_t pid = -1;
};

// Runs body(index) on `count` threads at once and waits for all of them.
template <typename Body>
void run_together(int count, Body body)
{
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&body, i] { body(i); });
    for (auto& thread : threads)
        thread.join();
}

enum class abuse { silent, partial_frame, long_frame, close_in_handshake };
constexpr abuse abuses[] = {abuse::silent, abuse::partial_frame, abuse::long_frame, abuse::close_in_handshake};

const char* abuse_name(abuse kind)
{
    switch (kind) {
    case abuse::silent:
        return "silent after connecting";
    case abuse::partial_frame:
        return "part of a frame";
    case abuse::long_frame:
        return "frame longer than announced";
    case abuse::close_in_handshake:
        return "closed in the handshake";
    }
    return "";
}

// What a misbehaving client sends after connecting; for close_in_handshake it then closes.
std::string abuse_bytes(abuse kind)
{
    // A handshake request announced whole, of which only the first half arrives.
    const std::uint32_t request = static_cast<std::uint32_t>(handshake_request().min_size());
    switch (kind) {
    case abuse::silent:
        return {};
    case abuse::partial_frame:
    case abuse::close_in_handshake:
        return tcp_message_header::to_string(request) + std::string(request / 2, '\x5a');
    case abuse::long_frame:
        return tcp_message_header::to_string(64) + std::string(4096, '\x5a');
    }
    return {};
}

struct abuse_result
{
    int opened = 0;
    int dropped = 0;
    double slowest = 0;
};

// One round: every misbehaving connection opened and fed at once, then each waited on
// until the server closes it (a read of 0 bytes or a reset), for at most `limit` seconds.
// The ones that close themselves count as dropped once they have closed.
void abuse_round(std::uint16_t port, int per_kind, double limit, abuse_result (&results)[4])
{
    struct connection
    {
        int fd;
        int kind;
        bool done;
    };
    std::vector<connection> open;
    const auto start = steady::now();
    for (int kind = 0; kind < 4; ++kind) {
        const std::string bytes = abuse_bytes(abuses[kind]);
        for (int i = 0; i < per_kind; ++i) {
            const int fd = open_socket(port);
            if (fd < 0)
                continue;
            ++results[kind].opened;
            send_all(fd, bytes);
            if (abuses[kind] == abuse::close_in_handshake) {
                ::close(fd);
                ++results[kind].dropped;
                continue;
            }
            open.push_back({fd, kind, false});
        }
    }
    std::size_t left = open.size();
    while (left != 0 && seconds_since(start) < limit) {
        std::vector<pollfd> waits;
        std::vector<std::size_t> which;
        for (std::size_t i = 0; i < open.size(); ++i) {
            if (!open[i].done) {
                waits.push_back({open[i].fd, POLLIN, 0});
                which.push_back(i);
            }
        }
        if (::poll(waits.data(), waits.size(), 100) <= 0)
            continue;
        for (std::size_t w = 0; w < waits.size(); ++w) {
            if (waits[w].revents == 0)
                continue;
            auto& c = open[which[w]];
            char buffer[4096];
            const auto n = ::recv(c.fd, buffer, sizeof buffer, 0);
            // An error packet may come first; the end of the stream is the drop.
            if (n > 0)
                continue;
            c.done = true;
            --left;
            auto& result = results[c.kind];
            ++result.dropped;
            result.slowest = std::max(result.slowest, seconds_since(start));
        }
    }
    for (const auto& c : open)
        ::close(c.fd);
}

struct throughput
{
    double handshakes = 0;
    // The server's CPU time over the phase, and the handshakes it served.
    cpu_time handshake_cpu;
    long handshakes_done = 0;
    int failures = 0;
};

// Server CPU microseconds per operation.
double per_operation(double seconds, long operations)
{
    return operations > 0 ? seconds * 1e6 / static_cast<double>(operations) : 0;
}

// Handshakes per second: blocking clients on a thread each, a fresh connection every time.
throughput measure_handshakes(std::uint16_t port, pid_t server, int count, double seconds)
{
    std::vector<std::unique_ptr<bench::load_client>> clients(static_cast<std::size_t>(count));
    run_together(count, [&](int i) { clients[i] = std::make_unique<bench::load_client>(); });

    throughput result;
    std::atomic<long> done{0};
    std::atomic<int> failures{0};
    const auto cpu_before = read_cpu(server);
    const auto start = steady::now();
    run_together(count, [&](int i) {
        try {
            while (seconds_since(start) < seconds) {
                clients[i]->connect_and_handshake(port);
                ++done;
            }
        } catch (const std::exception&) {
            ++failures;
        }
    });
    result.handshakes = static_cast<double>(done) / seconds_since(start);
    result.handshake_cpu = read_cpu(server) - cpu_before;
    result.handshakes_done = done;
    result.failures = failures;
    return result;
}

// Round trips of one kind from the asynchronous clients, with the server's CPU time meanwhile.
struct round_trips
{
    bench::async_load::outcome load;
    cpu_time cpu;

    double per_second() const { return load.per_second(); }
    double cpu_us() const { return per_operation(cpu.total(), load.done); }
    // Cores the load program kept busy.
    double load_cores() const { return load.seconds > 0 ? load.cpu_seconds / load.seconds : 0; }
};

template <typename Run>
round_trips measure_round_trips(pid_t server, Run run)
{
    round_trips result;
    const auto cpu_before = read_cpu(server);
    result.load = run();
    result.cpu = read_cpu(server) - cpu_before;
    return result;
}

// Encrypted pings, each client on a session of its own user.
round_trips measure_pings(std::uint16_t port, pid_t server, int count, int loops, double seconds)
{
    bench::async_load clients(count, std::min(count, loops));
    clients.connect(port, true);
    return measure_round_trips(server, [&] { return clients.pings(seconds); });
}

// Frames as an encrypted ping and its answer travel: the request's payload, sealed, and
// one byte more for the answer (the echo server adds it).
std::string ping_sized_frame()
{
    server_ping_request request;
    request.id = 1;
    return std::string(request.serialize().size() + aes_gcm::overhead_bytes, '\x5a');
}

// Round trips against the echo server with frames of the ping's sizes.
round_trips measure_echo(std::uint16_t port, pid_t server, int count, int loops, double seconds)
{
    const std::string frame = ping_sized_frame();
    bench::async_load clients(count, std::min(count, loops));
    clients.connect(port, false);
    return measure_round_trips(server, [&] { return clients.echoes(frame, frame.size() + 1, seconds); });
}

settings parse(int argc, char** argv)
{
    settings options;
    options.server = TAV_SERVER_PROGRAM;
    options.echo = TAV_ECHO_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--server")
            options.server = value;
        else if (name == "--echo")
            options.echo = value;
        else if (name == "--clients") {
            options.clients.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');)
                options.clients.push_back(std::stoi(item));
        } else if (name == "--seconds")
            options.seconds = std::stod(value);
        else if (name == "--keep")
            options.keep = std::stoi(value);
        else if (name == "--bad")
            options.bad = std::stoi(value);
        else if (name == "--rounds")
            options.rounds = std::stoi(value);
        else if (name == "--threads")
            options.threads = std::stoi(value);
        else if (name == "--loops")
            options.loops = std::max(1, std::stoi(value));
        else if (name == "--growth-kib")
            options.growth_kib = std::stol(value);
        else if (name == "--idle")
            options.idle = std::stoi(value);
        else if (name == "--idle-bytes")
            options.idle_bytes = std::stol(value);
        else if (name == "--idle-users")
            options.idle_users = std::stoi(value);
        else if (name == "--idle-hold")
            options.idle_hold = std::stod(value);
        else if (name == "--phases") {
            options.phases.clear();
            std::istringstream list(value);
            for (std::string item; std::getline(list, item, ',');) {
                if (item != "abuse" && item != "throughput" && item != "idle")
                    throw std::invalid_argument("unknown phase " + item);
                options.phases.push_back(item);
            }
        }
        else
            throw std::invalid_argument("unknown option " + name);
    }
    if (argc % 2 == 0)
        throw std::invalid_argument("an option without a value");
    return options;
}

// 1. Kept sessions pinging while misbehaving clients come and go.
bool run_abuse(server_process& server, const settings& options)
{
    std::vector<std::unique_ptr<bench::load_client>> kept(static_cast<std::size_t>(options.keep));
    std::atomic<int> kept_failures{0};
    run_together(options.keep, [&](int i) {
        kept[i] = std::make_unique<bench::load_client>();
        try {
            kept[i]->connect_and_handshake(server.port);
        } catch (const std::exception& e) {
            std::printf("kept client %d: %s\n", i, e.what());
            ++kept_failures;
        }
    });
    std::atomic<bool> abusing{true};
    std::atomic<long> kept_pings{0};
    std::thread pinging([&] {
        run_together(options.keep, [&](int i) {
            while (abusing) {
                try {
                    if (kept[i]->ping())
                        ++kept_pings;
                    else
                        ++kept_failures;
                } catch (const std::exception&) {
                    ++kept_failures;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    });

    abuse_result results[4];
    // The first rounds fill the allocator's per-thread arenas; growth counts from the middle one.
    memory after_middle;
    for (int round = 0; round < options.rounds; ++round) {
        abuse_round(server.port, options.bad, 10.0, results);
        // Let the last closes and frees land before reading the memory.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto m = server.read();
        if (round == options.rounds / 2)
            after_middle = m;
        std::printf("abuse round %d: VmRSS %ld KiB, VmHWM %ld KiB, %ld descriptors\n", round + 1, m.rss, m.hwm,
                    server.descriptors());
    }
    const auto after_last = server.read();
    abusing = false;
    pinging.join();
    // Every kept session still answers on its own connection.
    int kept_alive = 0;
    for (auto& client : kept) {
        try {
            kept_alive += client->ping() ? 1 : 0;
        } catch (const std::exception&) {
        }
    }

    int dropped = 0, opened = 0;
    for (int kind = 0; kind < 4; ++kind) {
        const auto& r = results[kind];
        std::printf("  %-28s %5d opened, %5d dropped, last drop after %.1f s\n", abuse_name(abuses[kind]), r.opened,
                    r.dropped, r.slowest);
        opened += r.opened;
        dropped += r.dropped;
    }
    const long growth = after_last.rss - after_middle.rss;
    std::printf("misbehaving clients: %d opened, %d dropped\n", opened, dropped);
    std::printf("kept sessions: %d of %d still served; %ld pings, %d failed meanwhile\n", kept_alive, options.keep,
                kept_pings.load(), kept_failures.load());
    std::printf("VmRSS growth from abuse round %d to the last: %ld KiB (limit %ld)\n", options.rounds / 2 + 1, growth,
                options.growth_kib);
    return dropped == opened && kept_alive == options.keep && kept_failures == 0 && growth <= options.growth_kib;
}

// 2. Throughput, and 3. the ping beside the echo of frames of the same sizes.
bool run_throughput(server_process& server, const settings& options)
{
    bool ok = true;
    server_process echo(options, server_process::echo_tag{});
    struct side_by_side
    {
        int clients = 0;
        round_trips pings;
        round_trips echoes;
    };
    std::vector<side_by_side> compared;
    const auto steps = measure_handshake_steps();
    print_handshake_steps(steps);
    std::printf("server CPU per operation in us (user + system)\n");
    std::printf("%8s %13s %26s %11s %10s %20s %9s %12s\n", "clients", "handshakes/s", "CPU/handshake (user + sys)",
                "/primitives", "pings/s", "CPU/ping (user + sys)", "failures", "VmRSS KiB");
    for (const int count : options.clients) {
        const auto t = measure_handshakes(server.port, server.pid, count, options.seconds);
        const auto p = measure_pings(server.port, server.pid, count, options.loops, options.seconds);
        const double handshake_us = per_operation(t.handshake_cpu.total(), t.handshakes_done);
        std::printf("%8d %13.0f %10.0f (%6.0f + %6.0f) %11.2f %10.0f %6.1f (%5.1f + %5.1f) %9d %12ld\n", count,
                    t.handshakes, handshake_us, per_operation(t.handshake_cpu.user, t.handshakes_done),
                    per_operation(t.handshake_cpu.system, t.handshakes_done), handshake_us / steps.primitives(),
                    p.per_second(), p.cpu_us(), per_operation(p.cpu.user, p.load.done),
                    per_operation(p.cpu.system, p.load.done), t.failures + p.load.failures, server.read().rss);
        ok = ok && t.failures == 0 && p.load.failures == 0;
        compared.push_back({count, p, measure_echo(echo.port, echo.pid, count, options.loops, options.seconds)});
    }
    std::printf("descriptors held at the end: %ld\n", server.descriptors());

    // 3.
    const std::size_t frame = ping_sized_frame().size();
    std::printf("pings beside echoes of %zu-byte frames (%zu back), clients on up to %d event loops;\n"
                "server CPU per request in us; the load program's own CPU in cores\n",
                frame + tcp_message_header::header_size(), frame + 1 + tcp_message_header::header_size(),
                options.loops);
    std::printf("%8s %10s %10s %8s %10s %10s %8s %11s %11s %9s\n", "clients", "pings/s", "echoes/s", "ratio",
                "CPU/ping", "CPU/echo", "ratio", "load(ping)", "load(echo)", "failures");
    for (const auto& row : compared) {
        const double ping_rate = row.pings.per_second();
        const double echo_rate = row.echoes.per_second();
        const double echo_us = row.echoes.cpu_us();
        std::printf("%8d %10.0f %10.0f %8.2f %10.1f %10.1f %8.2f %11.2f %11.2f %9d\n", row.clients, ping_rate,
                    echo_rate, echo_rate > 0 ? ping_rate / echo_rate : 0, row.pings.cpu_us(), echo_us,
                    echo_us > 0 ? row.pings.cpu_us() / echo_us : 0, row.pings.load_cores(),
                    row.echoes.load_cores(), row.echoes.load.failures);
        ok = ok && row.echoes.load.failures == 0;
    }
    if (int echo_status = 0; !echo.stop(echo_status) || !WIFEXITED(echo_status) || WEXITSTATUS(echo_status) != 0) {
        std::printf("the echo server did not end cleanly on SIGTERM\n");
        ok = false;
    }
    return ok;
}

// SIGTERM; the server must end within 20 s with status 0.
bool stop_server(server_process& server)
{
    const auto end = server.read();
    std::printf("server peak memory: VmHWM %ld KiB; VmRSS at the end %ld KiB\n", end.hwm, end.rss);

    int status = 0;
    if (!server.stop(status)) {
        std::printf("the server did not end within 20 s of SIGTERM\n");
        return false;
    }
    std::printf("server ended with status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// 4. Idle sessions held by a server of their own.
bool run_idle(const settings& options)
{
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    // The load program holds one descriptor a session, the server one more.
    if (files.rlim_cur < static_cast<rlim_t>(options.idle) + 256) {
        std::printf("idle sessions: %d need a descriptor limit above %d (the limit is %lu)\n", options.idle,
                    options.idle + 256, static_cast<unsigned long>(files.rlim_cur));
        return false;
    }
    server_process server(options);
    // Settled first: the start's own work (the database, the first threads) is not a session's.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto before = server.read();
    const auto start = steady::now();
    bench::async_load clients(options.idle, options.loops);
    int failures = 0;
    try {
        clients.connect(server.port, true, true, options.idle_users);
    } catch (const std::exception& e) {
        std::printf("idle sessions: %s\n", e.what());
        failures = 1;
    }
    const double opened = seconds_since(start);
    // Let the last completions and frees land before reading the memory.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto after = server.read();
    const long descriptors = server.descriptors();
    const double per_session =
        options.idle > 0 ? static_cast<double>(after.rss - before.rss) * 1024.0 / options.idle : 0;
    std::printf("idle sessions: %d of %d users opened in %.1f s (a handshake and a ping each, a device each), %ld "
                "descriptors\n",
                options.idle, options.idle_users > 0 ? options.idle_users : options.idle, opened, descriptors);
    std::printf("server VmRSS %ld KiB before, %ld KiB with the sessions held: %.0f bytes a session (limit %ld)\n",
                before.rss, after.rss, per_session, options.idle_bytes);
    if (options.idle_hold > 0) {
        std::printf("holding them %.0f s: server pid %d\n", options.idle_hold, server.pid);
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(options.idle_hold));
    }
    const bool stopped = stop_server(server);
    return failures == 0 && per_session <= static_cast<double>(options.idle_bytes) && stopped;
}

// Raises the soft descriptor limit to the hard one; the servers started later inherit it.
void raise_descriptor_limit()
{
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
}

int run(const settings& options)
{
    raise_descriptor_limit();
    bool ok = true;
    if (options.runs("abuse") || options.runs("throughput")) {
        server_process server(options);
        std::printf("server pid %d on port %u; memory at start: VmRSS %ld KiB\n", server.pid, server.port,
                    server.read().rss);
        if (options.runs("abuse"))
            ok = run_abuse(server, options) && ok;
        if (options.runs("throughput"))
            ok = run_throughput(server, options) && ok;
        if (!stop_server(server))
            ok = false;
    }
    if (options.runs("idle"))
        ok = run_idle(options) && ok;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(parse(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_load: %s\n", e.what());
        return 2;
    }
}
