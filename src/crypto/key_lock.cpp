/*
 * Hands out guards on one function-local mutex, built at first use and released when the guard is
 * destroyed.
 */
#include "crypto/key_lock.h"

namespace tav {
namespace {

std::shared_mutex& key_mutex()
{
    static std::shared_mutex mutex;
    return mutex;
}

} // namespace

std::shared_lock<std::shared_mutex> read_key_lock()
{
    return std::shared_lock(key_mutex());
}

std::unique_lock<std::shared_mutex> write_key_lock()
{
    return std::unique_lock(key_mutex());
}

} // namespace tav
