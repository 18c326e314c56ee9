#include "server/partial_ledger.h"

namespace tav {

std::vector<partial_ledger::key> partial_ledger::reserve(const key& partial, std::uint64_t bytes, bound limit)
{
    std::vector<key> gone;
    std::lock_guard hold(mutex_);
    auto& mine = users_[partial.user_id];
    auto& reserved = mine[partial.digest];
    if (!reserved.busy)
        idle_.erase({reserved.touched, partial.user_id, partial.digest});
    reserved.busy = true;
    reserved.bytes = bytes;
    for (;;) {
        std::uint64_t total = 0;
        auto oldest = mine.end();
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            total += it->second.bytes;
            if (!it->second.busy && (oldest == mine.end() || it->second.touched < oldest->second.touched))
                oldest = it;
        }
        if ((mine.size() <= limit.count && total <= limit.bytes) || oldest == mine.end())
            break;
        gone.push_back({partial.user_id, oldest->first});
        erase(mine, oldest, partial.user_id);
    }
    return gone;
}

void partial_ledger::release(const key& partial, std::optional<std::uint64_t> bytes, std::int64_t now)
{
    std::lock_guard hold(mutex_);
    auto& mine = users_[partial.user_id];
    const auto found = mine.find(partial.digest);
    if (!bytes) {
        if (found != mine.end())
            erase(mine, found, partial.user_id);
        else if (mine.empty())
            users_.erase(partial.user_id);
        return;
    }
    auto& kept = mine[partial.digest];
    if (!kept.busy)
        idle_.erase({kept.touched, partial.user_id, partial.digest});
    kept = {*bytes, now, false};
    idle_.insert({now, partial.user_id, partial.digest});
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

void partial_ledger::erase(std::map<std::string, entry>& mine, std::map<std::string, entry>::iterator found,
                           std::uint64_t user_id)
{
    if (!found->second.busy)
        idle_.erase({found->second.touched, user_id, found->first});
    mine.erase(found);
    if (mine.empty())
        users_.erase(user_id);
}

} // namespace tav
