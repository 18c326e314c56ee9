#include "core/screen_output.h"

#include "core/color.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace tav {
namespace {

bool same_file(int first, int second)
{
    struct stat one {};
    struct stat other {};
    return ::fstat(first, &one) == 0 && ::fstat(second, &other) == 0 && one.st_dev == other.st_dev &&
           one.st_ino == other.st_ino;
}

// The lock of the output the text goes to. Standard output and standard error share one only
// while they are the same file (a terminal, `2>&1`), where they must not mix; apart, an output
// that stalls holds nothing bound for the other. Asked at each write, as a test may move a
// standard stream. Any other stream (a test's) has a lock of its own.
std::mutex& output_mutex(std::FILE* standard)
{
    static std::mutex output;
    static std::mutex error;
    static std::mutex other;
    if (!standard)
        return other;
    if (standard == stdout || same_file(STDOUT_FILENO, STDERR_FILENO))
        return output;
    return error;
}

// False once a write fails: what is left is dropped.
bool write_all(int descriptor, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void screen_write(std::ostream& out, std::string_view text) noexcept
{
    try {
        std::FILE* standard = get_standard_stream(out);
        const std::lock_guard hold(output_mutex(standard));
        if (standard) {
            write_all(::fileno(standard), text);
            return;
        }
        out.clear();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
    } catch (const std::exception&) {
        // A stream that throws on failure: the text is dropped, as on a standard stream.
    }
}

} // namespace tav
