// Clients of the load program as a real client holds its session: each one request in flight,
// issued from the completion of the one before, all of them sharing a few event loops. The
// blocking load_client hands every call to a loop thread and waits on it, which costs more
// than the server's side at high client counts; this one leaves the machine to the server.
//
// Each client is the project's own handshake_socket: with a handshake its frames are sealed
// with the session key, without one they travel in clear (the echo server).
#pragma once

#include "core/shared_entity.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/kyber_component.h"
#include "message/data_factory.h"
#include "message/data_response.h"
#include "message/server/server_ping_request.h"
#include "net/handshake_socket.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <time.h>

namespace tav::bench {

class async_load
{
public:
    struct outcome
    {
        long done = 0;     // round trips completed while the run lasted
        int failures = 0;  // clients that stopped on an error or a refused answer
        double seconds = 0;
        double cpu_seconds = 0; // this process's CPU time meanwhile: the load's own cost
        double per_second() const { return seconds > 0 ? static_cast<double>(done) / seconds : 0; }
    };

    // `clients` sockets spread over `loops` event loops, one thread each.
    async_load(int clients, int loops)
    {
        for (int i = 0; i < loops; ++i) {
            auto loop = std::make_unique<event_loop>();
            loop->thread = std::thread([io = &loop->io] { io->run(); });
            loops_.push_back(std::move(loop));
        }
        for (int i = 0; i < clients; ++i)
            clients_.push_back(std::make_unique<client>());
    }

    ~async_load()
    {
        for (auto& c : clients_)
            if (c->socket)
                c->socket->close();
        for (auto& loop : loops_) {
            loop->guard.reset();
            loop->thread.join();
        }
    }

    async_load(const async_load&) = delete;
    async_load& operator=(const async_load&) = delete;

    // Connects every client and, when `handshake`, opens its session with keys of its own
    // (one user each), or with one of `users` sets of keys when that is not 0, then, when
    // `ping`, sends one ping on it as a device of its own. Blocking calls, several at once.
    // Throws the last failure.
    void connect(std::uint16_t port, bool handshake, bool ping = false, int users = 0)
    {
        std::vector<std::shared_ptr<shared_entity>> shared_keys;
        for (int i = 0; i < users; ++i)
            shared_keys.push_back(make_keys());
        std::mutex failure_mutex;
        std::string failure;
        const auto open = [&](std::size_t i) {
            try {
                auto& c = *clients_[i];
                c.socket = std::make_shared<handshake_socket>(loops_[i % loops_.size()]->io);
                if (!c.socket->open("127.0.0.1", port))
                    throw std::runtime_error("connect");
                if (handshake)
                    c.socket->handshake(shared_keys.empty() ? make_keys() : shared_keys[i % shared_keys.size()]);
                if (ping) {
                    make_ping(c.request, static_cast<std::uint32_t>(i + 1));
                    if (!answered(c.socket->write_read(c.request)))
                        throw std::runtime_error("ping refused");
                }
            } catch (const std::exception& e) {
                const std::lock_guard lock(failure_mutex);
                failure = e.what();
            }
        };
        // A user's first handshake enters it; the server refuses a second one racing it.
        const std::size_t first = std::min(shared_keys.size(), clients_.size());
        for (std::size_t i = 0; i < first; ++i)
            open(i);
        std::vector<std::thread> threads;
        const std::size_t width = std::min<std::size_t>(clients_.size(), ping ? 64 : 16);
        for (std::size_t t = 0; t < width; ++t)
            threads.emplace_back([&, t] {
                for (std::size_t i = first + t; i < clients_.size(); i += width)
                    open(i);
            });
        for (auto& thread : threads)
            thread.join();
        if (!failure.empty())
            throw std::runtime_error(failure);
    }

    // Encrypted server pings for `seconds`; a round trip counts when its answer has status 0.
    outcome pings(double seconds)
    {
        return run(seconds, [](std::string& out) { make_ping(out); }, answered);
    }

    // Frames in clear for `seconds`; a round trip counts when the answer has `answer_size` bytes.
    outcome echoes(const std::string& frame, std::size_t answer_size, double seconds)
    {
        return run(seconds, [frame](std::string& out) { out = frame; },
                   [answer_size](std::string_view reply) { return reply.size() == answer_size; });
    }

private:
    struct event_loop
    {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
        std::thread thread;
    };

    struct client
    {
        std::shared_ptr<handshake_socket> socket;
        std::string request; // stays put while the socket seals or sends it
        long done = 0;       // touched only on the socket's strand, read after the run
        bool failed = false;
    };

    static std::shared_ptr<shared_entity> make_keys()
    {
        auto keys = std::make_shared<shared_entity>();
        keys->add<dilithium_component>()->generate();
        keys->add<ed25519_component>()->generate();
        keys->add<kyber_component>()->generate();
        return keys;
    }

    // A ping from device `device`.
    static void make_ping(std::string& out, std::uint32_t device = 1)
    {
        server_ping_request request;
        request.id = device;
        out = request.serialize();
    }

    static bool answered(std::string_view reply)
    {
        const auto response = std::dynamic_pointer_cast<data_response>(make_data(reply));
        return response && response->status == data_status::none;
    }

    using build = std::function<void(std::string&)>;
    using check = std::function<bool(std::string_view)>;

    // Each client loops on its own completions until the time is up; the run waits for every
    // chain to end (the socket's own time limit ends a stalled one).
    outcome run(double seconds, build make_request, check accept)
    {
        using steady = std::chrono::steady_clock;
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t running = clients_.size();
        const auto finish = [&] {
            const std::lock_guard lock(mutex);
            if (--running == 0)
                ended.notify_one();
        };
        // One chain per client: a step sends the next request from the last one's completion.
        std::vector<std::function<void()>> steps(clients_.size());
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            auto& c = *clients_[i];
            c.done = 0;
            c.failed = false;
            steps[i] = [&, i] {
                auto& me = *clients_[i];
                if (stop.load(std::memory_order_relaxed)) {
                    finish();
                    return;
                }
                make_request(me.request);
                me.socket->async_write_read(me.request, [&, i](const boost::system::error_code& ec,
                                                               std::string_view reply) {
                    auto& self = *clients_[i];
                    if (ec || !accept(reply)) {
                        self.failed = true;
                        finish();
                        return;
                    }
                    // A round trip ending after the stop is not counted: the time is not.
                    if (!stop.load(std::memory_order_relaxed))
                        ++self.done;
                    steps[i]();
                });
            };
        }
        const double cpu_start = process_seconds();
        const auto start = steady::now();
        for (std::size_t i = 0; i < clients_.size(); ++i)
            boost::asio::post(loops_[i % loops_.size()]->io, steps[i]);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        stop = true;
        const auto stopped = steady::now();
        const double cpu_stopped = process_seconds();
        {
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return running == 0; });
        }
        outcome result;
        result.seconds = std::chrono::duration<double>(stopped - start).count();
        result.cpu_seconds = cpu_stopped - cpu_start;
        for (const auto& c : clients_) {
            result.done += c->done;
            result.failures += c->failed ? 1 : 0;
        }
        return result;
    }

    static double process_seconds()
    {
        timespec now{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    std::vector<std::unique_ptr<event_loop>> loops_;
    std::vector<std::unique_ptr<client>> clients_;
};

} // namespace tav::bench
