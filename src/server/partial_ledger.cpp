#include "server/partial_ledger.h"

#include <algorithm>
#include <limits>
#include <tuple>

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

std::vector<partial_ledger::key> partial_ledger::adopt(const std::vector<found>& partials, bound limit)
{
    std::vector<key> gone;
    std::lock_guard hold(mutex_);
    std::set<std::uint64_t> users;
    for (const auto& [partial, bytes, touched] : partials) {
        auto& mine = users_[partial.user_id];
        if (mine.try_emplace(partial.digest, entry{bytes, touched, false}).second)
            idle_.insert({touched, partial.user_id, partial.digest});
        users.insert(partial.user_id);
    }
    // Once all are in: which of a user's go depends on all of them, not on the listing's order.
    for (const auto user_id : users)
        trim(users_[user_id], user_id, limit, gone);
    return gone;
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
    // Going from the least recently touched until the rest fits keeps the longest run of the
    // most recently touched that fits beside the running ones: counted that way, no sum is
    // ever taken back, so one that stopped at the largest value stays right.
    std::size_t count = 0;
    std::uint64_t total = 0;
    std::vector<partials::iterator> idle;
    for (auto it = mine.begin(); it != mine.end(); ++it) {
        if (it->second.busy) {
            ++count;
            total = plus(total, it->second.bytes);
        } else {
            idle.push_back(it);
        }
    }
    // Most recently touched first; of two touched together, the later digest stays, as the
    // map's order would have it go last.
    std::sort(idle.begin(), idle.end(), [](partials::iterator a, partials::iterator b) {
        return std::tie(a->second.touched, a->first) > std::tie(b->second.touched, b->first);
    });
    auto first_gone = idle.begin();
    for (; first_gone != idle.end(); ++first_gone) {
        const auto bytes = plus(total, (*first_gone)->second.bytes);
        if (count + 1 > limit.count || bytes > limit.bytes)
            break;
        ++count;
        total = bytes;
    }
    // Erased last to first: the user's map goes with its last partial, and nothing is read
    // after that.
    for (auto it = idle.end(); it != first_gone;) {
        --it;
        gone.push_back({user_id, (*it)->first});
        erase(mine, *it, user_id);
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
