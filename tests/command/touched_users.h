// Which users the fan-outs look at while it lives (set_fanout_user_hook), for the rows that
// show a fan-out touched the connected users alone and none of the many who are not. The hook
// goes with it, however the row ends.
#pragma once

#include "server/notify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <set>

namespace tav::test {

class touched_users
{
public:
    touched_users()
    {
        set_fanout_user_hook([this](std::uint64_t user_id) {
            const std::lock_guard held(lock_);
            ids_.insert(user_id);
        });
    }
    ~touched_users() { set_fanout_user_hook({}); }
    touched_users(const touched_users&) = delete;
    touched_users& operator=(const touched_users&) = delete;

    // Some user was looked at, and each one of `connected`.
    ::testing::AssertionResult only_among(const std::set<std::uint64_t>& connected) const
    {
        const std::lock_guard held(lock_);
        if (ids_.empty())
            return ::testing::AssertionFailure() << "no user touched";
        if (!std::includes(connected.begin(), connected.end(), ids_.begin(), ids_.end()))
            return ::testing::AssertionFailure() << ids_.size() << " users touched";
        return ::testing::AssertionSuccess();
    }

private:
    mutable std::mutex lock_;
    std::set<std::uint64_t> ids_;
};

} // namespace tav::test
