// The server's only logger: one server-wide component that writes each entry to the screen
// (coloured on a terminal) and appends it to one file per level in the log folder, and holds
// the kinds of lines that anyone can cause to a bound. Callable from any thread: the flags
// are atomic, the folder is set once at start-up before worker threads exist, and each entry
// opens, appends and closes its file. The counts a bound holds back are written when their
// period ends, by a timer on the server's event loop (start_summaries). The screen is written
// by the thread that logs (screen_write), under its output's lock, which keeps each line and
// each console screen on that output whole: an output that stalls (a paused terminal) holds
// every thread that logs to it until it moves on, and none whose lines go elsewhere; a line it
// fails (its reader gone) is dropped. Never throws but allocation.
#pragma once

#include "core/component.h"
#include "core/log_bounds.h"
#include "core/log_level.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <boost/system/error_code.hpp>

namespace boost::asio {
class io_context;
}

namespace tav {

class status_exception;

enum class log_flags : std::uint32_t
{
    files = 1,
    screen = 2,
};

class log_component : public component
{
public:
    explicit log_component(const std::shared_ptr<entity>& owner);
    ~log_component() override;

    virtual void log_status(const status_exception& e);
    // Writes the text and a newline to stdout, whatever the flags.
    virtual void print(std::string_view text);
    virtual void log(log_level level, std::string_view text);
    void log(log_level level, const std::exception& e) { log(level, std::string_view(e.what())); }
    void log(log_level level, const boost::system::error_code& ec) { log(level, std::string_view(ec.message())); }

    template <typename T> void verbose(const T& what) { log(log_level::verbose, what); }
    template <typename T> void debug(const T&) {}
    template <typename T> void info(const T& what) { log(log_level::info, what); }
    template <typename T> void warning(const T& what) { log(log_level::warning, what); }
    template <typename T> void error(const T& what) { log(log_level::error, what); }
    template <typename T> void fatal(const T& what) { log(log_level::fatal, what); }
    template <typename T> void audit(const T& what) { log(log_level::audit, what); }

    // One line of a bounded kind (see log_bounds), one that anyone can cause at will unless
    // `by` says an outage causes it: true when it is to be written. The summaries of lines
    // held back that are due are written first.
    bool admit(log_level level, std::string_view kind, log_bounds::cause by = log_bounds::cause::client);
    // Every entry is written out at once: what is left are the summaries of lines held back,
    // which this writes (at a stop).
    void flush();
    // Writes the summaries of the counts held back in periods over by now: what the timer
    // does when a period ends.
    void write_ended();
    // From now on each count held back is written when its period ends, by a timer on the
    // loop (a strand of its own); until then, and after stop_summaries, a count waits for
    // its kind's next line or for flush. Start and stop come from one thread (the owner's
    // start and stop), stop while the loop still runs, so that the timer's wait ends.
    void start_summaries(boost::asio::io_context& io);
    void stop_summaries();
    const log_bounds& bounds() const { return bounds_; }
    // Before the first bounded line (the tests shorten the period).
    log_bounds& bounds() { return bounds_; }

    std::string file_path(log_level level) const;

    void set_folder(std::string folder) { folder_ = std::move(folder); }
    const std::string& get_folder() const { return folder_; }
    void set_flag(log_flags flag) { flags_.fetch_or(static_cast<std::uint32_t>(flag)); }
    void clear_flag(log_flags flag) { flags_.fetch_and(~static_cast<std::uint32_t>(flag)); }
    bool has_flag(log_flags flag) const { return (flags_.load() & static_cast<std::uint32_t>(flag)) != 0; }

private:
    void write_screen(log_level level, std::string_view text);
    void write_file(log_level level, std::string_view text);
    // The timer is to fire by `at`; any thread.
    void wake_at(log_bounds::clock::time_point at);

    struct summary_timer;

    std::string folder_;
    std::atomic<std::uint32_t> flags_{0};
    log_bounds bounds_;
    // Guards the pointer; the timer itself lives on its strand.
    std::mutex timer_lock_;
    std::shared_ptr<summary_timer> timer_;
};

} // namespace tav
