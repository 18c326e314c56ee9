#include "core/log_component.h"

#include "core/color.h"
#include "core/status_exception.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>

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

// The screen streams are shared by every thread and unsynchronised with stdio: one lock
// keeps each entry's line whole.
std::mutex& screen_mutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

log_component::log_component(const std::shared_ptr<entity>& owner) : component(owner) {}

void log_component::log_status(const status_exception& e)
{
    log(log_level_for_status(e.status()), std::string_view(e.what()));
}

void log_component::print(std::string_view text)
{
    std::lock_guard lock(screen_mutex());
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout << '\n';
    std::cout.flush();
}

void log_component::log(log_level level, std::string_view text)
{
    if (has_flag(log_flags::screen))
        write_screen(level, text);
    if (has_flag(log_flags::files) && !folder_.empty())
        write_file(level, text);
}

bool log_component::admit(log_level level, std::string_view kind)
{
    try {
        log_bounds::summary due;
        const bool written = bounds_.admit(level, kind, due);
        if (!due.text.empty())
            log(due.level, std::string_view(due.text));
        return written;
    } catch (const std::exception& e) {
        // Unbounded rather than silent.
        log(log_level::error, e);
        return true;
    }
}

void log_component::flush()
{
    try {
        for (const auto& due : bounds_.take())
            log(due.level, std::string_view(due.text));
    } catch (const std::exception& e) {
        log(log_level::error, e);
    }
}

std::string log_component::file_path(log_level level) const
{
    std::string path = folder_;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += log_level_text(level);
    path += ".log";
    return path;
}

void log_component::write_screen(log_level level, std::string_view text)
{
    int colour = level_colour(level);
    if (colour == 0) {
        print(text);
        return;
    }
    std::ostream& stream = level >= log_level::warning ? std::cerr : std::cout;
    std::string line;
    line.reserve(text.size() + 32);
    bool terminal = is_colorized(stream);
    if (terminal) {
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

    std::lock_guard lock(screen_mutex());
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream.flush();
}

void log_component::write_file(log_level level, std::string_view text)
{
    try {
        auto now = std::chrono::system_clock::now();
        std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        std::tm local{};
        ::localtime_r(&seconds, &local);
        char stamp[64];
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
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
    }
}

} // namespace tav
