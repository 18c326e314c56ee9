/*
 * Sends log entries to the screen and to one file per level, and writes the summaries of lines
 * held back. log is where both outputs part; admit asks the bounds first and is the only way in
 * that limits anything. When a count is first held back, admit passes its period's end to a timer,
 * which lives on its own strand and calls write_ended when that end comes. start_summaries and
 * stop_summaries set and clear the timer under timer_lock_; without one, counts wait for a later
 * event or for flush.
 */
#include "core/log_component.h"

#include "core/color.h"
#include "core/entity.h"
#include "core/loop_strand.h"
#include "core/screen_output.h"
#include "core/status_exception.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <utility>

namespace tav {

namespace {

// Palette index of each level's name on a terminal; 0 means no colour.
constexpr int level_colour(log_level level)
{
    switch (level) {
    case log_level::verbose: return 5;
    case log_level::debug: return 2;
    case log_level::info: return 4;
    case log_level::warning: return 3;
    case log_level::error:
    case log_level::fatal:
    case log_level::audit: return 1;
    default: return 0;
    }
}

// Writes the summaries `take` hands out, each at its level.
template <class Take>
void write_summaries(log_component& log, Take take)
{
    // A failure while taking or writing summaries becomes an error line instead of reaching the
    // caller or the timer's handler.
    try {
        for (const auto& due : take())
            log.log(due.level, std::string_view(due.text));
    } catch (const std::exception& e) {
        log.log(log_level::error, e);
    }
}

} // namespace

// Fires when the first period that holds a count back ends, writes what is due and waits for
// the next such end; a count newly held back wakes it earlier when its period ends first.
// Strand only, but for the constant fields. It finds the log through the owner entity when it
// fires, so that no handler holds the component.
struct log_component::summary_timer : std::enable_shared_from_this<summary_timer>
{
    using time_point = log_bounds::clock::time_point;

    summary_timer(boost::asio::io_context& io, std::weak_ptr<entity> owner)
        : strand(boost::asio::make_strand(io)), timer(io), owner(std::move(owner))
    {
    }

    void arm(time_point at)
    {
        // A later end needs no wait of its own: with a wait set for second 60, a request for
        // second 90 is dropped, and fired asks next_end again at 60.
        if (stopped || at >= armed)
            return;
        armed = at;
        // Moving the expiry cancels the wait in progress, whose handler then gets
        // operation_aborted and leaves the new state alone.
        timer.expires_at(at);
        timer.async_wait(boost::asio::bind_executor(
            strand, [self = shared_from_this()](const boost::system::error_code& ec) { self->fired(ec); }));
    }

    void fired(const boost::system::error_code& ec)
    {
        // Aborted: stopped, or armed again for an earlier end.
        if (ec == boost::asio::error::operation_aborted || stopped)
            return;
        // Must be cleared before arm is called below: the next end lies after the old value, and
        // arm would turn it down.
        armed = time_point::max();
        const auto root = owner.lock();
        const auto log = root ? root->get<log_component>() : nullptr;
        if (!log)
            return;
        // Writing comes before asking for the next end, since a summary held back by its level's
        // limit can start a count there that needs a wake-up too.
        log->write_ended();
        if (const auto next = log->bounds().next_end())
            arm(*next);
    }

    loop_strand strand;
    boost::asio::steady_timer timer;
    const std::weak_ptr<entity> owner;
    bool stopped = false;
    // The maximum means that no wait is pending, so any real time is earlier.
    time_point armed = time_point::max();
};

log_component::log_component(const std::shared_ptr<entity>& owner) : component(owner) {}

log_component::~log_component() = default;

void log_component::log_status(const status_exception& e)
{
    log(log_level_for_status(e.status()), std::string_view(e.what()));
}

void log_component::print(std::string_view text)
{
    std::string line;
    line.reserve(text.size() + 1);
    // Text and line end go out in one write, so they are handed over as a whole.
    line.append(text).push_back('\n');
    screen_write(std::cout, line);
}

void log_component::log(log_level level, std::string_view text)
{
    if (has_flag(log_flags::screen))
        write_screen(level, text);
    if (has_flag(log_flags::files) && !folder_.empty())
        write_file(level, text);
}

bool log_component::admit(log_level level, std::string_view kind, log_bounds::cause by)
{
    try {
        const auto verdict = bounds_.admit(level, kind, log_bounds::clock::now(), by);
        // Summaries are written before returning, so they stand above the line the caller is about
        // to write. They go straight to log, not back through admit, and the bounds' lock is free
        // again by now.
        for (const auto& due : verdict.due)
            log(due.level, std::string_view(due.text));
        if (verdict.wake)
            wake_at(*verdict.wake);
        return verdict.write;
    } catch (const std::exception& e) {
        // Unbounded rather than silent.
        log(log_level::error, e);
        return true;
    }
}

void log_component::flush()
{
    write_summaries(*this, [this] { return bounds_.take(); });
}

void log_component::write_ended()
{
    write_summaries(*this, [this] { return bounds_.take_ended(); });
}

void log_component::start_summaries(boost::asio::io_context& io)
{
    auto made = std::make_shared<summary_timer>(io, get_entity());
    {
        // The timer is in place before next_end is asked. A count held back by another thread
        // meanwhile is then either seen by next_end or finds the timer itself.
        std::lock_guard hold(timer_lock_);
        timer_ = made;
    }
    // Counts held back before the start are told at their periods' ends too.
    if (const auto next = bounds_.next_end())
        wake_at(*next);
}

void log_component::stop_summaries()
{
    std::shared_ptr<summary_timer> taken;
    {
        std::lock_guard hold(timer_lock_);
        // Swapping leaves timer_ null, so a second stop does nothing and later wake-ups are
        // dropped.
        taken.swap(timer_);
    }
    if (taken)
        boost::asio::post(taken->strand, [taken] {
            // cancel cannot recall a handler already queued, nor an arm posted earlier by another
            // thread; the flag turns both away.
            taken->stopped = true;
            taken->timer.cancel();
        });
}

void log_component::wake_at(log_bounds::clock::time_point at)
{
    std::shared_ptr<summary_timer> timer;
    {
        std::lock_guard hold(timer_lock_);
        // The copy keeps the timer alive through the post even if stop_summaries clears the member
        // at the same time.
        timer = timer_;
    }
    if (timer)
        boost::asio::post(timer->strand, [timer, at] { timer->arm(at); });
}

std::string log_component::file_path(log_level level) const
{
    std::string path = folder_;
    // The folders "logs" and "logs/" give the same path.
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += log_level_text(level);
    path += ".log";
    return path;
}

void log_component::write_screen(log_level level, std::string_view text)
{
    int colour = level_colour(level);
    // A level without a colour is printed bare, without its name in front.
    if (colour == 0) {
        print(text);
        return;
    }
    // Depends on the order of the enumerators: warning and whatever ranks above it go to the error
    // stream.
    std::ostream& stream = level >= log_level::warning ? std::cerr : std::cout;
    std::string line;
    line.reserve(text.size() + 32);
    bool terminal = is_colorized(stream);
    if (terminal) {
        // Colour and bold cover only the level's name and its colon; the reset comes before the
        // text.
        line += "\x1b[38;5;";
        line += std::to_string(colour);
        line += "m\x1b[1m";
    }
    line += log_level_text(level);
    line += ": ";
    if (terminal)
        line += "\x1b[m";
    line += text;
    line += '\n';

    screen_write(stream, line);
}

void log_component::write_file(log_level level, std::string_view text)
{
    try {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char stamp[64];
        // Local time on a twelve-hour clock: second 0 in a UTC zone starts the entry with
        // "0|1970-01-01 12:00:00 AM|".
        std::size_t stamp_size = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %I:%M:%S %p", &local);

        std::string line = std::to_string(static_cast<long long>(seconds));
        line += '|';
        line.append(stamp, stamp_size);
        line += '|';
        line += log_level_text(level);
        line += '|';
        line += text;
        line += '\n';

        // An entry that cannot be written (no folder, no permission) is dropped.
        std::ofstream file(file_path(level), std::ios::app | std::ios::binary);
        // The file is opened for each entry, so one moved away in between is created anew. After a
        // failed open this write does nothing and throws nothing.
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    } catch (const std::exception& e) {
        // Goes to the screen directly, because log would lead back into this method.
        screen_write(std::cerr, std::string(e.what()) + '\n');
    }
}

} // namespace tav
