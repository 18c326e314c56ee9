#include "core/screen_output.h"

#include "core/color.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <mutex>
#include <ostream>

#include <unistd.h>

namespace tav {
namespace {

std::mutex& screen_mutex()
{
    static std::mutex mutex;
    return mutex;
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
        const std::lock_guard hold(screen_mutex());
        if (std::FILE* standard = get_standard_stream(out)) {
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
