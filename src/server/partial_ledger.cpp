#include "server/partial_ledger.h"

#include <limits>

namespace tav {

namespace {

// Sizes are announced by clients: a sum that wrapped would let an upload past the bound.
std::uint64_t plus(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

partial_ledger::reservation partial_ledger::reserve(const key& partial, std::uint64_t bytes, bound limit)
{
    reservation made;
    std::lock_guard hold(mutex_);
    // The others the user runs: bounded with this one, as none of them can be made to go.
    std::size_t running = 0;
    std::uint64_t running_bytes = 0;
    if (const auto user = users_.find(partial.user_id); user != users_.end())
        for (const auto& [digest, held] : user->second)
            if (held.busy && digest != partial.digest) {
                ++running;
                running_bytes = plus(running_bytes, held.bytes);
            }
    if (running + 1 > limit.count || (running > 0 && plus(running_bytes, bytes) > limit.bytes))
        return made;
    made.granted = true;
    auto& mine = users_[partial.user_id];
    auto& reserved = mine[partial.digest];
    if (!reserved.busy)
        idle_.erase({reserved.touched, partial.user_id, partial.digest});
    reserved.busy = true;
    reserved.bytes = bytes;
    trim(mine, partial.user_id, limit, made.gone);
    return made;
}

std::vector<partial_ledger::key> partial_ledger::release(const key& partial, std::optional<std::uint64_t> bytes,
                                                         std::int64_t now, bound limit)
{
    std::vector<key> gone;
    std::lock_guard hold(mutex_);
    auto& mine = users_[partial.user_id];
    const auto found = mine.find(partial.digest);
    if (!bytes) {
        if (found != mine.end())
            erase(mine, found, partial.user_id);
        else if (mine.empty())
            users_.erase(partial.user_id);
        return gone;
    }
    auto& kept = mine[partial.digest];
    if (!kept.busy)
        idle_.erase({kept.touched, partial.user_id, partial.digest});
    kept = {*bytes, now, false};
    idle_.insert({now, partial.user_id, partial.digest});
    trim(mine, partial.user_id, limit, gone);
    return gone;
}

void partial_ledger::adopt(const key& partial, std::uint64_t bytes, std::int64_t touched)
{
    std::lock_guard hold(mutex_);
    auto& mine = users_[partial.user_id];
    if (mine.try_emplace(partial.digest, entry{bytes, touched, false}).second)
        idle_.insert({touched, partial.user_id, partial.digest});
}

std::vector<partial_ledger::key> partial_ledger::expire(std::int64_t cutoff)
{
    std::vector<key> gone;
    std::lock_guard hold(mutex_);
    while (!idle_.empty() && std::get<0>(*idle_.begin()) <= cutoff) {
        const auto [touched, user_id, digest] = *idle_.begin();
        auto& mine = users_[user_id];
        gone.push_back({user_id, digest});
        erase(mine, mine.find(digest), user_id);
    }
    return gone;
}

void partial_ledger::trim(partials& mine, std::uint64_t user_id, bound limit, std::vector<key>& gone)
{
    for (;;) {
        std::uint64_t total = 0;
        auto oldest = mine.end();
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            total = plus(total, it->second.bytes);
            if (!it->second.busy && (oldest == mine.end() || it->second.touched < oldest->second.touched))
                oldest = it;
        }
        if ((mine.size() <= limit.count && total <= limit.bytes) || oldest == mine.end())
            return;
        gone.push_back({user_id, oldest->first});
        const bool last = mine.size() == 1;
        erase(mine, oldest, user_id);
        if (last)
            return;
    }
}

void partial_ledger::erase(partials& mine, partials::iterator found, std::uint64_t user_id)
{
    if (!found->second.busy)
        idle_.erase({found->second.touched, user_id, found->first});
    mine.erase(found);
    if (mine.empty())
        users_.erase(user_id);
}

} // namespace tav
