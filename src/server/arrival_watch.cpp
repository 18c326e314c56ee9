#include "server/arrival_watch.h"

#include "core/bounded_lines.h"
#include "core/test_hook.h"
#include "db/sql_failure_log.h"
#include "db/sql_snapshot.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>

namespace tav {

namespace {

struct registered
{
    // Compared, never followed: a watch leaving by its destructor can no longer be locked.
    const arrival_watch* at;
    std::weak_ptr<arrival_watch> watch;
};

std::mutex registry_mutex;
std::vector<registered> registry; // guarded by registry_mutex
// The registry's size. A request that finds 0 takes no lock. Raised before a change walks; a
// device that enters the maps after the walk is ordered after that by the device maps' locks,
// so the entry sees it.
std::atomic<std::size_t> watching{0};

test_hook<std::uint64_t> asked_hook;
test_hook<std::uint64_t> asking_hook;
test_hook<> closing_hook;

// Drops `leaving` and the watches gone; under registry_mutex. Locks none of them: the last
// owner of one would run its destructor here, which takes the registry's lock.
void prune(const arrival_watch* leaving)
{
    std::erase_if(registry,
                  [&](const registered& entry) { return entry.at == leaving || entry.watch.expired(); });
    watching.store(registry.size());
}

} // namespace

arrival_watch::arrival_watch(asking ask) : ask_(std::move(ask)) {}

arrival_watch::~arrival_watch()
{
    const std::lock_guard held(registry_mutex);
    prune(this);
}

std::shared_ptr<arrival_watch> arrival_watch::open(asking ask)
{
    std::shared_ptr<arrival_watch> watch(new arrival_watch(std::move(ask)));
    const std::lock_guard held(registry_mutex);
    registry.push_back({watch.get(), watch});
    watching.store(registry.size());
    return watch;
}

void arrival_watch::walked(std::set<std::uint64_t> users)
{
    const std::lock_guard held(mutex_);
    walked_ = std::move(users);
}

std::set<std::uint64_t> arrival_watch::close()
{
    closing_hook.run();
    std::set<std::uint64_t> found;
    std::set<std::uint64_t> unanswered;
    {
        const std::lock_guard held(mutex_);
        closed_ = true;
        found = std::exchange(found_, {});
        unanswered = std::exchange(appeared_, {});
        walked_.clear();
        answered_.clear();
    }
    // Their news may have been read before the commit: asked on the snapshot, as the rows were
    // before it; bounded by the users who arrived during the change.
    if (!unanswered.empty())
        if (auto counting = ask_on_snapshot(unanswered))
            unanswered = std::move(*counting);
    // Without a snapshot, an ask ending from now on reads after the commit: taken as candidates,
    // each told if it no longer sees what the change took.
    found.merge(unanswered);
    {
        const std::lock_guard held(snapshot_mutex_);
        snapshot_.reset();
    }
    const std::lock_guard held(registry_mutex);
    prune(this);
    return found;
}

std::vector<std::shared_ptr<arrival_watch>> arrival_watch::open_watches()
{
    // Released outside the registry's lock: the last owner of a watch runs its destructor.
    std::vector<std::shared_ptr<arrival_watch>> open;
    const std::lock_guard held(registry_mutex);
    for (const auto& entry : registry)
        if (auto watch = entry.watch.lock())
            open.push_back(std::move(watch));
    return open;
}

void arrival_watch::arriving(std::uint64_t user_id)
{
    if (watching.load() == 0)
        return;
    for (const auto& watch : open_watches())
        watch->ask_about(user_id);
}

void arrival_watch::committing()
{
    if (watching.load() == 0)
        return;
    for (const auto& watch : open_watches())
        watch->ask_unanswered();
}

void arrival_watch::ask_unanswered()
{
    std::set<std::uint64_t> unanswered;
    {
        const std::lock_guard held(mutex_);
        if (closed_ || committing_)
            return;
        unanswered = appeared_;
    }
    // No other connection has read what the change wrote: the snapshot sees the rows as they were
    // before it until the close, whenever an ask reads on it.
    {
        // Every wide change tries again while the database is out of reach.
        static constexpr std::string_view failures = "Arrival snapshots not begun";
        const bounded_lines failing(failures);
        try {
            auto snapshot = std::make_unique<sql_snapshot>();
            const std::lock_guard held(snapshot_mutex_);
            snapshot_ = std::move(snapshot);
        } catch (const std::exception& e) {
            log_failure(e, failures);
        }
    }
    // Read before the commit: exact, and bounded by the users who arrived during the change.
    std::set<std::uint64_t> counting;
    if (!unanswered.empty()) {
        auto on_snapshot = ask_on_snapshot(unanswered);
        counting = on_snapshot ? std::move(*on_snapshot) : ask_(nullptr, unanswered);
    }
    const std::lock_guard held(mutex_);
    for (const auto id : unanswered) {
        answered_.insert(id);
        appeared_.erase(id);
        if (counting.contains(id))
            found_.insert(id);
    }
    committing_ = true;
}

std::optional<std::set<std::uint64_t>> arrival_watch::ask_on_snapshot(const std::set<std::uint64_t>& user_ids)
{
    const std::lock_guard held(snapshot_mutex_);
    if (!snapshot_)
        return std::nullopt;
    return ask_(&snapshot_->connection(), user_ids);
}

void arrival_watch::appearing(std::uint64_t user_id)
{
    if (watching.load() == 0)
        return;
    for (const auto& watch : open_watches()) {
        const std::lock_guard held(watch->mutex_);
        if (!watch->closed_ && !watch->walked_.contains(user_id) && !watch->answered_.contains(user_id))
            watch->appeared_.insert(user_id);
    }
}

void arrival_watch::set_asked_hook(std::function<void(std::uint64_t user_id)> hook)
{
    asked_hook.set(std::move(hook));
}

void arrival_watch::set_asking_hook(std::function<void(std::uint64_t user_id)> hook)
{
    asking_hook.set(std::move(hook));
}

void arrival_watch::set_closing_hook(std::function<void()> hook)
{
    closing_hook.set(std::move(hook));
}

void arrival_watch::ask_about(std::uint64_t user_id)
{
    {
        const std::lock_guard held(mutex_);
        if (closed_ || walked_.contains(user_id) || answered_.contains(user_id))
            return;
    }
    // Another request of the user may be asking too: each request reads after an ask of its own
    // or after an answer kept, never while the answer is still to come.
    asking_hook.run(user_id);
    // On the snapshot once the commit has begun: exact, however long the commit takes.
    auto counting = ask_on_snapshot({user_id});
    bool exact = counting.has_value();
    if (!counting) {
        counting = ask_(nullptr, {user_id});
        // A no whose read ended before the commit began is exact, whenever it is kept; one that
        // ends later may have read what the commit left, and is read again on the snapshot.
        bool committing = false;
        {
            const std::lock_guard held(mutex_);
            committing = committing_;
        }
        exact = !committing || counting->contains(user_id);
        if (!exact)
            if (auto again = ask_on_snapshot({user_id})) {
                counting = std::move(again);
                exact = true;
            }
    }
    const bool counts = counting->contains(user_id);
    asked_hook.run(user_id);
    const std::lock_guard held(mutex_);
    if (closed_)
        return;
    answered_.insert(user_id);
    if (exact)
        appeared_.erase(user_id);
    if (counts)
        found_.insert(user_id);
}

} // namespace tav
