// The operator's console: a line-oriented loop on an input and an output stream (standard
// input and output in the server) in which the first character of each line is a command.
// It shows the program information, the access lists, the connected devices and sessions and
// a help screen; it regenerates the server keys, purges the file cache, restarts the server,
// reloads the admin and ban folders and ends. One per process, on the owner entity; run and
// the screens belong to the main thread, which they hold until the loop ends; close may come
// from any thread. On a descriptor (standard input in the server) close ends the loop at
// once, even while it waits for a line. Every screen reads the components it shows at the
// moment it is drawn, copying under a lock and writing once it is released, whole, under the
// screen's own lock alone (the one the screen log's lines take): an output that stalls (a
// paused terminal, a pipe nobody reads) holds the console, the stop that waits for its loop
// and the screen log, never a user's state; a screen the output fails (its reader gone) is
// dropped, nothing of it kept for the next. User
// names, which clients choose, are shown with their control characters escaped. A command
// that throws fails alone: it says so on the console and in the error log, and the loop reads
// the next key. Only a fatal_exception (a restart that stopped the server and could not start
// it again) ends the loop and leaves run.
#pragma once

#include "core/component.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

namespace tav {

class line_reader;

class window_component : public component
{
public:
    // On standard input and output. Throws tav::exception when the input cannot be watched.
    explicit window_component(const std::shared_ptr<entity>& owner);
    // Reads the descriptor, which stays the caller's; the same throw.
    window_component(const std::shared_ptr<entity>& owner, int input, std::ostream& out);
    // Reads the stream: close is seen before the next line is read, not during a read.
    window_component(const std::shared_ptr<entity>& owner, std::istream& in, std::ostream& out);
    ~window_component() override;

    // The program information, the prompt, then one command per line until the exit key or
    // close. When the input ends the console stops reading and waits for close, so that a
    // server without a terminal keeps serving. Throws fatal_exception, logged, once the
    // server can no longer serve.
    void run();
    // Ends the loop as the exit key does: wakes a console waiting for a line on its
    // descriptor, or after the end of its input.
    void close();

    void prompt();
    void info();
    void help();
    void access();
    void devices();
    void purge();
    void sessions();
    // New server key pairs, stored and in use at once.
    void generate();

    bool is_running() const { return running_.load(); }
    // The input has ended and the console waits for close.
    bool is_waiting() const { return waiting_.load(); }

private:
    // The command of the key (x aside); a failure is told and goes no further, but a fatal one.
    void act(char key);
    // Makes a screen in out_, then writes it whole under its output's lock (screen_write),
    // which the screen log's lines to that output take too; what the output cannot take is
    // dropped. What a failing make made is written before its throw goes on.
    void show(const std::function<void()>& make);
    std::shared_ptr<entity> owner() const;
    void wait_for_close();
    // The next line; false when the input has ended or close came.
    bool next_line(std::string& line);

    // One of the two is set: the stream, or the reader of the descriptor.
    std::istream* in_ = nullptr;
    std::unique_ptr<line_reader> reader_;
    std::ostream& output_;
    // The screen being made (main thread): written whole, once made, by show.
    std::ostringstream out_;
    std::atomic<bool> running_{false};
    std::atomic<bool> waiting_{false};
    std::mutex close_mutex_;
    std::condition_variable closed_changed_;
    bool closed_ = false; // guarded by close_mutex_
};

// "hh:mm:ss" of an uptime; whole days are not shown.
std::string format_uptime(std::chrono::milliseconds uptime);

} // namespace tav
