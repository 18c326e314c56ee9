#include "core/file_write_claim.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace tav {
namespace {

// Claims per path: two uploads of the same content write the same stored file.
struct claims
{
    std::mutex mutex;
    std::unordered_map<std::string, std::size_t> counts;
    // Every claim taken gets the next serial.
    std::uint64_t serial = 0;
    // Paths that removals are checking, each with the serial of the last claim taken on it
    // since the first of those removals began.
    struct checked
    {
        std::size_t removals = 0;
        std::uint64_t last_claim = 0;
    };
    std::unordered_map<std::string, checked> checking;
};

claims& all_claims()
{
    static claims instance;
    return instance;
}

std::string key(const path& file)
{
    return file.lexically_normal().generic_string();
}

} // namespace

file_write_claim::file_write_claim(const path& file) : file_(key(file))
{
    if (file_.empty())
        return;
    auto& c = all_claims();
    std::lock_guard hold(c.mutex);
    ++c.counts[file_];
    ++c.serial;
    if (const auto found = c.checking.find(file_); found != c.checking.end())
        found->second.last_claim = c.serial;
}

file_write_claim::~file_write_claim()
{
    release();
}

file_write_claim::file_write_claim(file_write_claim&& other) noexcept : file_(std::exchange(other.file_, {}))
{
}

file_write_claim& file_write_claim::operator=(file_write_claim&& other) noexcept
{
    if (this != &other) {
        release();
        file_ = std::exchange(other.file_, {});
    }
    return *this;
}

void file_write_claim::release()
{
    if (file_.empty())
        return;
    auto& c = all_claims();
    std::lock_guard hold(c.mutex);
    const auto found = c.counts.find(file_);
    if (found != c.counts.end() && --found->second == 0)
        c.counts.erase(found);
    file_.clear();
}

bool is_file_claimed(const path& file)
{
    auto& c = all_claims();
    std::lock_guard hold(c.mutex);
    return c.counts.contains(key(file));
}

bool remove_unclaimed_file(const path& file, bool* failed)
{
    auto& c = all_claims();
    // Held across the removal: a writer that claims the path meanwhile waits, then finds
    // the file gone rather than losing what it writes to an unlinked file.
    std::lock_guard hold(c.mutex);
    if (c.counts.contains(key(file)))
        return false;
    return remove_file(file, failed);
}

bool remove_unclaimed_file(const path& file, const std::function<bool()>& in_use, bool* failed)
{
    auto& c = all_claims();
    const std::string name = key(file);
    std::uint64_t began = 0;
    {
        std::lock_guard hold(c.mutex);
        if (c.counts.contains(name))
            return false;
        ++c.checking[name].removals;
        began = c.serial;
    }
    // Unmarks the path however the check ends; answers whether a claim came since `began`.
    const auto unmark = [&] {
        const auto found = c.checking.find(name);
        const bool claimed = found->second.last_claim > began;
        if (--found->second.removals == 0)
            c.checking.erase(found);
        return claimed;
    };
    bool named = true;
    try {
        named = in_use();
    } catch (...) {
        std::lock_guard hold(c.mutex);
        unmark();
        throw;
    }
    // The unlink under the lock: a claim taken after it finds the file gone and writes it anew.
    std::lock_guard hold(c.mutex);
    const bool claimed_meanwhile = unmark();
    if (named || claimed_meanwhile || c.counts.contains(name))
        return false;
    return remove_file(file, failed);
}

} // namespace tav
