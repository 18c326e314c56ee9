// The voice presence news of one room (joins and leaves), sent in the order in which they were
// checked against the session. What waits is bounded by the room's users, not by how fast they
// change: at most one piece waits per user, a newer one taking the older one's place at the
// back, so the order of each user's last word is kept; a piece that a later change overtook
// before it went is dropped when it is taken (a newer one follows it). Under the lock a piece
// is only checked (is it still true of the session?) and queued, never sealed. The thread that
// finds nobody sending takes the whole waiting batch, settles one audience for it (the devices
// the newest piece gathered, or one read again after a loss of sight of the channel told since)
// and seals each piece as it goes, outside the lock; the UDP writer, which sends in the order
// of its calls, keeps that order. After one batch, what waits is handed to a new task of the
// event loop, so a busy room holds no worker for long. While the audience cannot be read (the
// database out of reach), what a failed read costs is bounded by time, not by the news told:
// one retry waits per room, each wait twice the last up to last_retry, and news told until a
// read works only waits for it, reading nothing; the lines of a failed read count as one
// bounded kind. A stop ends the retry's wait at once. A read that fails for anything but the
// database is a fault of ours, written whole and never taken for an outage. Any thread; a check runs under the lock and may take the session map's lock,
// never this one.
#pragma once

#include "server/connected_audience.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav {

class data_notify;

class presence_queue
{
public:
    // One piece of news about one user: whether it still holds, asked under the lock; the
    // notify; the devices it goes to, shared by the pieces of one change (none when their read
    // failed: read as it goes); the channel's count of losses of sight told (sight_losses)
    // before their sight was read, and how to read it again.
    struct news
    {
        std::uint64_t user_id = 0;
        std::uint64_t channel_id = 0;
        std::function<bool()> holds;
        std::shared_ptr<data_notify> notify;
        std::shared_ptr<const connected_audience> devices;
        std::uint64_t read_at = 0;
        std::function<std::shared_ptr<const connected_audience>()> read_again;
    };

    // Up to this many pieces go in one batch, sent by one task.
    static constexpr std::size_t batch_limit = 64;
    // The wait before a failed read is tried again: the first, doubled by each failure after
    // it up to the last, and back to the first once a read works. Short at first, for a
    // moment's failure; a few seconds at most, how late a last word is told once the
    // database is back.
    static constexpr std::chrono::milliseconds first_retry{250};
    static constexpr std::chrono::milliseconds last_retry{4000};
    // The kind of the lines a failed read writes, the database's own with them.
    static constexpr std::string_view unread_kind = "Voice presence audience unread";

    presence_queue();

    // Checks each piece in turn under one taking of the lock and queues those that hold, in
    // that order, each in place of the user's piece that waits; then sends, unless another
    // thread is sending already (which then sends these too). A piece that no longer holds is
    // dropped: a later change of the session is told after it, or was told already. A batch
    // whose sight was read before a loss of sight of its channel told since reads it again, so
    // that a device that lost sight of the room meanwhile (and was told) hears nothing more of
    // it. A read that fails keeps the pieces waiting, tried again a moment later (or sent with
    // the room's next news, whichever comes first); while a retry waits, the news waits for it.
    void tell(std::vector<news> pieces);
    // Reads the audience of news about to be told (`read`, which throws when it fails), unless
    // the room's last read failed: its retry reads it again for all that waits, so news told
    // meanwhile costs no read. A failure is logged, the database's lines bounded. False when
    // unread.
    bool read_ahead(const std::function<void()>& read) const;

    // How many pieces wait.
    std::size_t waiting() const;
    // Whether all the room's news told so far is out: nothing queued, no batch sending or
    // handed to the event loop, no retry of a failed read waiting.
    bool idle() const;

private:
    struct state
    {
        mutable std::mutex mutex;
        std::list<news> queued;                                           // guarded by mutex
        std::unordered_map<std::uint64_t, std::list<news>::iterator> of_user; // guarded by mutex
        bool sending = false;                                             // guarded by mutex
        // The last read failed: until one works, news reads nothing ahead of its sending.
        bool failing = false;                                             // guarded by mutex
        // A retry of a failed read waits on its timer; nothing sends until it fires.
        bool retrying = false;                                            // guarded by mutex
        std::chrono::milliseconds next_wait = first_retry;                // guarded by mutex
    };

    // Sends one batch, then hands the rest to a new task (or, with no event loop, sends on).
    static void send(const std::shared_ptr<state>& queue);
    // Sends what waits unless another thread is sending or a retry waits: after news is
    // queued, and as that retry.
    static void resume(const std::shared_ptr<state>& queue);
    // After a failed read, with `retrying` taken: arms the room's one retry after `wait`
    // (none once the loop stops, and a stop ends it: the next news sends then) and logs the
    // failure.
    static void retry_later(const std::shared_ptr<state>& queue, const std::string& why,
                            std::chrono::milliseconds wait);
    // Reads, the lines it writes counted as unread_kind's; false, with the reason, when the
    // database failed it. Any other failure is let through, outside the bounded kind.
    static bool read_bounded(const std::function<void()>& read, std::string& why);
    // Queues the piece as the user's newest, under the lock.
    static void enqueue(state& queue, news piece);

    std::shared_ptr<state> state_;
};

// Runs, when set, in the sending thread as it takes each piece from its batch, before the piece
// is checked again and sealed: lets a test act between two pieces of news. An empty hook
// removes it. Any thread.
void set_presence_send_hook(std::function<void(const data_notify&)> hook);
// Runs, when set, once a piece's audience is settled under its channel's sight lock, before it
// is sealed: lets a test land a loss of sight between the two. Any thread.
void set_presence_seal_hook(std::function<void(const data_notify&)> hook);
// Runs, when set, each time a batch's audience is read again. Any thread.
void set_presence_read_hook(std::function<void(const data_notify&)> hook);

} // namespace tav
