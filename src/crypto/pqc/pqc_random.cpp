/*
 * Fills a buffer from getrandom, looping until it is full; in builds with TAV_TEST_SEAMS, a hook
 * set on the calling thread serves the whole request instead.
 */
#include "crypto/pqc/pqc_random.h"

#include <cerrno>
#include <cstdlib>

#include <sys/random.h>

namespace tav {

#ifdef TAV_TEST_SEAMS
namespace {
thread_local pqc_random_hook test_hook = nullptr;
thread_local void* test_context = nullptr;
} // namespace

void set_pqc_random_hook(pqc_random_hook hook, void* context)
{
    test_hook = hook;
    test_context = context;
}
#endif

void pqc_random_bytes(std::uint8_t* buffer, std::size_t length)
{
#ifdef TAV_TEST_SEAMS
    if (test_hook != nullptr) {
        test_hook(test_context, buffer, length);
        return;
    }
#endif
    // Flags 0: block until the kernel's pool is initialised, never fall back to less.
    while (length > 0) {
        ssize_t got = ::getrandom(buffer, length, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            std::abort();
        }
        // getrandom may deliver fewer bytes than asked, so pointer and remainder advance by what
        // arrived.
        buffer += got;
        length -= static_cast<std::size_t>(got);
    }
}

} // namespace tav
