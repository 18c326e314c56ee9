// The operator's console: a line-oriented loop on an input and an output stream (standard
// input and output in the server) in which the first character of each line is a command.
// It shows the program information, the access lists, the connected devices and sessions and
// a help screen; it regenerates the server keys, purges the file cache, restarts the server,
// reloads the admin and ban folders and ends. One per process, on the owner entity; run and
// the screens belong to the main thread, which they hold until the loop ends; close may come
// from any thread. Every screen reads the components it shows at the moment it is drawn. A
// standard exception from a command ends the loop (logged); run itself never throws.
#pragma once

#include "core/component.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

namespace tav {

class window_component : public component
{
public:
    // On standard input and output.
    explicit window_component(const std::shared_ptr<entity>& owner);
    window_component(const std::shared_ptr<entity>& owner, std::istream& in, std::ostream& out);

    // The program information, the prompt, then one command per line until the exit key, a
    // failing command or close. When the input ends the console stops reading and waits
    // for close, so that a server without a terminal keeps serving.
    void run();
    // Ends the loop as the exit key does and wakes a console waiting after the end of its
    // input; a console blocked reading a line notices once the line comes.
    void close();

    void prompt();
    void info();
    void help();
    void access() const;
    void devices();
    void purge();
    void sessions();
    // New server key pairs, stored and in use at once.
    void generate();

    bool is_running() const { return running_.load(); }
    // The input has ended and the console waits for close.
    bool is_waiting() const { return waiting_.load(); }

private:
    std::shared_ptr<entity> owner() const;
    void wait_for_close();

    std::istream& in_;
    std::ostream& out_;
    std::atomic<bool> running_{false};
    std::atomic<bool> waiting_{false};
    std::mutex close_mutex_;
    std::condition_variable closed_changed_;
    bool closed_ = false; // guarded by close_mutex_
};

// "hh:mm:ss" of an uptime; whole days are not shown.
std::string format_uptime(std::chrono::milliseconds uptime);

} // namespace tav
