// Who comes to the server while a change is in flight that fixed whom it may cost sight among
// the users it walked (those connected, or talking, when it walked them). Any other user can
// read what the change takes until it commits, and nothing would ask about it after: so a user
// outside the walk is asked, before each of its requests served while the watch is open and
// until one ask of it has answered, whether it counts among the change's candidates. The ask
// reads on a lease of its own, and its request reads after it: a request that reads the rows as
// they were follows an ask that read them so too, which the change takes once committed (close);
// one whose ask ends after that reads what the change left. A device that enters the maps after
// the walk hears news read before the commit whatever its requests do (a ping over UDP makes
// one, a join's may enter after the walk its request passed before): its user is noted as it
// enters and asked at once; one whose ask has not answered as the change commits is asked then,
// before the commit, by the change; one that enters after that is taken by the change at its
// close unless its ask read before the commit (one read after may have read what the commit
// left). No arrival waits for the change.
//
// A change keeps its watch while it needs it; the watch leaves the open ones when closed or when
// it goes. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace tav {

class arrival_watch
{
public:
    // Those of the users who count among the change's candidates, as the rows stand when asked;
    // on the arriving request's thread, or on the server strand for those still unanswered as the
    // change commits. Never throws: a failed read counts every user asked, each then asked after
    // the commit like any candidate.
    using asking = std::function<std::set<std::uint64_t>(const std::set<std::uint64_t>& user_ids)>;

    // Open from now on: opened before the walk, so that whoever arrives after it is asked.
    static std::shared_ptr<arrival_watch> open(asking ask);
    ~arrival_watch();
    arrival_watch(const arrival_watch&) = delete;
    arrival_watch& operator=(const arrival_watch&) = delete;

    // The users the walk found, whom the change asks about itself: not asked again.
    void walked(std::set<std::uint64_t> users);
    // Once the change is committed: the users found. Whoever is asked from now on reads after
    // the commit, and arrivals from now on are not asked.
    std::set<std::uint64_t> close();

    // Just before a change that opened a watch commits what it takes, on the server strand, where
    // every such change runs in one transaction: until then no other connection reads what it
    // wrote, so an answer read before this is exact. The users whose device entered after the
    // walk and whose ask has not answered are asked here, in one read on a lease of its own;
    // from then on an ask may read what the change left, and a user whose device enters now
    // stays counted, whatever its answer. One atomic load while no watch is open.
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
};

} // namespace tav
