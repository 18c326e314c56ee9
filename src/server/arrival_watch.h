// Who comes to the server while a change is in flight that fixed whom it may cost sight among
// the users it walked (those connected, or talking, when it walked them). Any other user can
// read what the change takes until it commits, and nothing would ask about it after: so a user
// outside the walk is asked, before each of its requests served while the watch is open and
// until one ask of it has answered, whether it counts among the change's candidates. The ask
// reads on a lease of its own, and its request reads after it: a request that reads the rows as
// they were follows an ask that read them so too, which the change takes once committed (close).
// A device that enters the maps after the walk hears news read before the commit whatever its
// requests do (a ping over UDP makes one, a join's may enter after the walk its request passed
// before): its user is noted as it enters and asked at once; one whose ask has not answered as
// the change commits is asked then, before the commit, by the change. From then on until the
// close the watch reads on a snapshot begun just before the commit, which sees the rows as they
// were before it however long the commit takes: an ask then is exact, and so is the change's own
// ask at its close of the users whose device entered meanwhile and whose ask has not answered.
// Only when the snapshot could not begin is an answer read after the commit began no answer:
// its user is then taken as a candidate. No arrival waits for the change.
//
// A change keeps its watch while it needs it; the watch leaves the open ones when closed or when
// it goes. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace tav {

class sql_connection;
class sql_snapshot;

class arrival_watch
{
public:
    // Those of the users who count among the change's candidates, as the rows stand on `on` (the
    // watch's snapshot), or, given none, as they stand when asked on a lease of its own; on the
    // arriving request's thread, or on the server strand for those still unanswered as the
    // change commits or closes. Never throws: a failed read counts every user asked, each then
    // asked after the commit like any candidate.
    using asking =
        std::function<std::set<std::uint64_t>(sql_connection* on, const std::set<std::uint64_t>& user_ids)>;

    // Open from now on: opened before the walk, so that whoever arrives after it is asked.
    static std::shared_ptr<arrival_watch> open(asking ask);
    ~arrival_watch();
    arrival_watch(const arrival_watch&) = delete;
    arrival_watch& operator=(const arrival_watch&) = delete;

    // The users the walk found, whom the change asks about itself: not asked again.
    void walked(std::set<std::uint64_t> users);
    // Once the change is committed, on the server strand: the users found. The users whose
    // device entered since the commit began and whose ask has not answered are asked first on
    // the snapshot, which then ends. Arrivals from now on are not asked: they read after the
    // commit.
    std::set<std::uint64_t> close();

    // Just before a change that opened a watch commits what it takes, on the server strand, where
    // every such change runs in one transaction: until then no other connection reads what it
    // wrote, so an answer read before this is exact. Begins the snapshot, which sees the rows as
    // they are now until the close, then asks the users whose device entered after the walk and
    // whose ask has not answered, in one read on it. From then on every ask reads on the
    // snapshot; one that read on its own lease and ended after this reads again on it. A
    // snapshot that cannot begin is logged, and a user whose device enters then stays counted
    // whatever its answer. One atomic load while no watch is open.
    static void committing();
    // Before a request of the user is served: asks about the user for each open watch that
    // neither walked it nor has an answer for it. One atomic load while no watch is open.
    static void arriving(std::uint64_t user_id);
    // While a device of the user enters the maps, under their write lock (a walk reads them under
    // theirs, after its watch opened): each open watch that neither walked the user nor has an
    // answer for it counts the user until an ask of it answers. Asks nothing: call `arriving`
    // once the device is in.
    static void appearing(std::uint64_t user_id);
    // Runs, when set, once a user was asked and before its answer is kept, on the arriving
    // request's thread: lets a test hold an ask while another request of the user comes. An
    // empty hook removes it.
    static void set_asked_hook(std::function<void(std::uint64_t user_id)> hook);
    // The same, run before the ask reads: lets a test hold the read past a change's commit.
    static void set_asking_hook(std::function<void(std::uint64_t user_id)> hook);
    // Runs, when set, as a change begins to close its watch, on the server strand: lets a test
    // hold the change between its commit and the close.
    static void set_closing_hook(std::function<void()> hook);

private:
    explicit arrival_watch(asking ask);
    static std::vector<std::shared_ptr<arrival_watch>> open_watches();
    void ask_about(std::uint64_t user_id);
    void ask_unanswered();
    // The users' answer on the snapshot; none while it has not begun or has ended.
    std::optional<std::set<std::uint64_t>> ask_on_snapshot(const std::set<std::uint64_t>& user_ids);

    const asking ask_;
    std::mutex mutex_;
    bool closed_ = false;            // guarded by mutex_
    bool committing_ = false;        // guarded by mutex_
    std::set<std::uint64_t> walked_; // guarded by mutex_
    // Users with an answer: asked again until one ask of them has ended.
    std::set<std::uint64_t> answered_; // guarded by mutex_
    std::set<std::uint64_t> found_;    // guarded by mutex_
    // Users whose device entered the maps after the walk, until an ask of them answers.
    std::set<std::uint64_t> appeared_; // guarded by mutex_
    // Never held with mutex_. A read on the snapshot holds it.
    std::mutex snapshot_mutex_;
    std::unique_ptr<sql_snapshot> snapshot_; // guarded by snapshot_mutex_
};

} // namespace tav
