// A room's presence queue on its own, no server: what waits while one piece is being sent is
// bounded by the users, a later change of a user takes the place of the older one at the back,
// a piece overtaken after it was queued is dropped as it is taken, and a piece whose audience
// cannot be read again waits rather than vanish, sent with the next news or once it is
// retried; while the reads keep failing, they cost what the time costs, not the news. No
// device is connected: the seal hook shows which pieces went, in order.
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "db/sql_exception.h"
#include "message/room/room_fieldless_messages.h"
#include "server/connected_audience.h"
#include "server/presence_queue.h"
#include "server/presence_reads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace tav {
namespace {

// Each user's version: a piece holds while its version is the user's latest, as a record does.
struct session
{
    std::mutex mutex;
    std::map<std::uint64_t, int> version;

    int change(std::uint64_t user_id)
    {
        const std::lock_guard held(mutex);
        return ++version[user_id];
    }
    bool latest(std::uint64_t user_id, int seen)
    {
        const std::lock_guard held(mutex);
        return version[user_id] == seen;
    }
};

using sent_piece = std::pair<std::uint64_t, int>;

// An event loop, and a log that counts the bounded lines, on the program-wide entity for the
// time of a test.
struct running_loop
{
    explicit running_loop(std::uint16_t threads)
    {
        context->set_thread_count(threads);
        context->start();
        global_entity = owner;
    }
    ~running_loop()
    {
        stop();
        global_entity.reset();
    }
    void stop()
    {
        context->stop();
        context->join();
    }

    std::shared_ptr<shared_entity> owner = std::make_shared<shared_entity>();
    std::shared_ptr<context_component> context = owner->add<context_component>();
    std::shared_ptr<log_component> log = owner->add<log_component>();
};

// Reads of the audience that fail while `failing` holds, as the database's do, counted.
struct counted_reads
{
    std::atomic<std::size_t> tried = 0;
    std::atomic<std::size_t> failed = 0;

    std::function<std::shared_ptr<const connected_audience>()> read(const std::atomic<bool>& failing)
    {
        return [this, &failing]() -> std::shared_ptr<const connected_audience> {
            ++tried;
            if (failing) {
                ++failed;
                throw sql_exception("read failed");
            }
            return std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
        };
    }
};

class presence_queue_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set_presence_seal_hook([this](const data_notify& notify) {
            const std::lock_guard held(mutex);
            sent.push_back(versions.at(&notify));
        });
    }
    void TearDown() override
    {
        set_presence_send_hook({});
        set_presence_seal_hook({});
        set_presence_read_hook({});
    }

    // A change of the user, told: its piece, read with no device connected.
    presence_queue::news piece(std::uint64_t user_id, std::function<std::shared_ptr<const connected_audience>()> read_again = {})
    {
        return piece_of(room, user_id, std::move(read_again));
    }

    // The same in another room's session.
    presence_queue::news piece_of(session& where, std::uint64_t user_id,
                                  std::function<std::shared_ptr<const connected_audience>()> read_again = {})
    {
        const int seen = where.change(user_id);
        auto notify = std::make_shared<room_add_voip_user_notify>();
        notify->user_id = user_id;
        {
            const std::lock_guard held(mutex);
            versions[notify.get()] = {user_id, seen};
            kept.push_back(notify);
        }
        presence_queue::news made;
        made.user_id = user_id;
        made.channel_id = 1;
        made.holds = [&where, user_id, seen] { return where.latest(user_id, seen); };
        made.notify = std::move(notify);
        if (!read_again)
            made.devices = std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
        made.read_again = read_again ? std::move(read_again) : [] {
            return std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
        };
        return made;
    }

    std::vector<sent_piece> taken_sent()
    {
        const std::lock_guard held(mutex);
        return std::exchange(sent, {});
    }

    session room;
    presence_queue queue;
    std::mutex mutex;
    std::map<const data_notify*, sent_piece> versions;
    std::vector<std::shared_ptr<data_notify>> kept;
    std::vector<sent_piece> sent;
};

// While the sender is held on user 1's first piece, users 1 to 3 change 40 times each; then
// the last changes of the row. After the release, only the last word of each user goes, in the
// order of those last changes, and at most one piece per user waited meanwhile.
TEST_F(presence_queue_test, news_faster_than_it_is_sealed_waits_once_per_user)
{
    const struct
    {
        const char* name;
        // The users whose change is told last, in that order.
        std::vector<std::uint64_t> last;
        // A user changed after the last tells, its own tell not yet come: its waiting piece no
        // longer holds when it is taken.
        std::uint64_t untold = 0;
        std::vector<std::uint64_t> heard;
    } cases[] = {
        {"the last words keep the order of the last changes", {2, 1, 3}, 0, {2, 1, 3}},
        {"a user's newer piece goes to the back", {1, 2, 3, 1}, 0, {2, 3, 1}},
        {"a piece overtaken while it waits is dropped when taken", {3, 2, 1}, 2, {3, 1}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        std::promise<void> held, release;
        auto released = release.get_future().share();
        bool first = true;
        set_presence_send_hook([&](const data_notify&) {
            if (!std::exchange(first, false))
                return;
            held.set_value();
            released.wait();
        });
        std::thread sender([&] { queue.tell({piece(1)}); });
        ASSERT_EQ(held.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        for (int round = 0; round < 40; ++round)
            for (std::uint64_t user_id = 1; user_id <= 3; ++user_id)
                queue.tell({piece(user_id)});
        for (const auto user_id : row.last)
            queue.tell({piece(user_id)});
        EXPECT_EQ(queue.waiting(), 3u);
        if (row.untold != 0)
            room.change(row.untold);
        release.set_value();
        sender.join();
        set_presence_send_hook({});
        EXPECT_EQ(queue.waiting(), 0u);
        std::vector<sent_piece> expected;
        for (const auto user_id : row.heard)
            expected.emplace_back(user_id, room.version[user_id]);
        EXPECT_EQ(taken_sent(), expected);
    }
}

// A piece whose audience must be read again (its first read failed) and whose read fails again
// is kept, in its place, not dropped: the room's next news sends it first.
TEST_F(presence_queue_test, a_piece_whose_read_fails_waits_for_the_next_news)
{
    int failures = 1;
    const auto flaky = [&failures]() -> std::shared_ptr<const connected_audience> {
        if (failures-- > 0)
            throw sql_exception("read failed");
        return std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
    };
    queue.tell({piece(1, flaky)});
    EXPECT_TRUE(taken_sent().empty());
    EXPECT_EQ(queue.waiting(), 1u);
    queue.tell({piece(2, flaky)});
    EXPECT_EQ(taken_sent(), (std::vector<sent_piece>{{1, 1}, {2, 1}}));
    EXPECT_EQ(queue.waiting(), 0u);
}

// With an event loop and no further news of the room, a piece whose read failed is retried by
// itself: the user's last word is not left unsaid until someone else joins or leaves.
TEST_F(presence_queue_test, a_piece_whose_read_fails_is_sent_again_without_further_news)
{
    running_loop loop(1);
    std::atomic<int> failures = 2;
    const auto flaky = [&failures]() -> std::shared_ptr<const connected_audience> {
        if (failures.fetch_sub(1) > 0)
            throw sql_exception("read failed");
        return std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
    };
    queue.tell({piece(1, flaky)});
    EXPECT_TRUE(test::eventually([&] {
        const std::lock_guard held(mutex);
        return !sent.empty();
    }));
    // Sent once: counted only once the queue's news is all out, a later batch or retry being
    // posted after the first went.
    ASSERT_TRUE(test::eventually([&] { return queue.idle(); }));
    EXPECT_EQ(taken_sent(), (std::vector<sent_piece>{{1, 1}}));
    EXPECT_EQ(queue.waiting(), 0u);
}

// News told in many rooms while every read of their audience fails. Each room has one retry
// waiting, each wait twice the last, and news told meanwhile waits for it without a read of
// its own: a room's reads are bounded by how long they have failed, not by the news told, and
// each failure's line counts as one bounded kind. Once the reads work, the retry sends every
// user's last word, in the order of the last changes, each once.
TEST_F(presence_queue_test, news_told_while_every_read_fails_costs_reads_bounded_by_time)
{
    const struct
    {
        const char* name;
        std::size_t rooms;
        std::uint64_t users;
        // Changes of each user, told user after user.
        int changes;
    } cases[] = {
        {"one piece in one room", 1, 1, 1},
        {"160 pieces of 40 users in one room", 1, 40, 4},
        {"40 pieces in each of 12 rooms", 12, 10, 4},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        running_loop loop(2);
        std::atomic<bool> failing = true;
        std::vector<counted_reads> reads(row.rooms);
        std::vector<session> rooms(row.rooms);
        std::vector<presence_queue> queues(row.rooms);
        const auto user_of = [](std::size_t room, std::uint64_t user) { return (room + 1) * 1000 + user; };
        const auto began = std::chrono::steady_clock::now();
        for (int change = 0; change < row.changes; ++change)
            for (std::uint64_t user = 1; user <= row.users; ++user)
                for (std::size_t room = 0; room < row.rooms; ++room)
                    queues[room].tell({piece_of(rooms[room], user_of(room, user), reads[room].read(failing))});
        // Past the first two waits, where a retry that never waits longer has read more often.
        for (std::size_t room = 0; room < row.rooms; ++room)
            ASSERT_TRUE(test::eventually([&] { return reads[room].tried >= 3; })) << reads[room].tried;
        std::vector<std::size_t> tried;
        for (const auto& count : reads)
            tried.push_back(count.tried);
        const auto bound = test::presence_reads_within(std::chrono::steady_clock::now() - began);
        for (std::size_t room = 0; room < row.rooms; ++room)
            EXPECT_LE(tried[room], bound) << "room " << room;
        EXPECT_TRUE(taken_sent().empty());

        failing = false;
        std::vector<std::vector<sent_piece>> heard(row.rooms), expected(row.rooms);
        std::size_t heard_count = 0;
        EXPECT_TRUE(test::eventually([&] {
            for (const auto& piece : taken_sent()) {
                heard[piece.first / 1000 - 1].push_back(piece);
                ++heard_count;
            }
            return heard_count == row.rooms * row.users;
        }));
        loop.stop();
        // Nothing more, not even once more.
        for (const auto& piece : taken_sent())
            heard[piece.first / 1000 - 1].push_back(piece);
        std::size_t failed = 0;
        for (std::size_t room = 0; room < row.rooms; ++room) {
            for (std::uint64_t user = 1; user <= row.users; ++user)
                expected[room].emplace_back(user_of(room, user), row.changes);
            EXPECT_EQ(heard[room], expected[room]) << "room " << room;
            EXPECT_EQ(queues[room].waiting(), 0u) << "room " << room;
            failed += reads[room].failed;
        }
        EXPECT_EQ(loop.log->bounds().total(presence_queue::unread_kind), failed);
    }
}

// A stop while a room's reads keep failing: it ends the retry's wait at once, which would hold
// the stop up for seconds (here 2 s, the fourth wait), and once the loop stops its retry arms
// no further wait. The news that waits has nobody left to reach.
TEST_F(presence_queue_test, a_stop_while_the_reads_fail_ends_at_once)
{
    running_loop loop(1);
    std::atomic<bool> failing = true;
    counted_reads reads;
    queue.tell({piece(1, reads.read(failing))});
    // The fourth failure's line is written once its retry's wait is armed.
    ASSERT_TRUE(test::eventually([&] { return loop.log->bounds().total(presence_queue::unread_kind) >= 4; }));
    const auto began = std::chrono::steady_clock::now();
    auto stopping = std::async(std::launch::async, [&] { loop.stop(); });
    const bool stopped = stopping.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    const auto took = std::chrono::steady_clock::now() - began;
    // A loop that would not stop ends once the reads work, and the test with it.
    failing = false;
    stopping.wait();
    EXPECT_TRUE(stopped);
    EXPECT_LT(took, std::chrono::milliseconds(1500)) << "the stop waited for the retry";
    EXPECT_EQ(reads.tried, 4u);
    EXPECT_EQ(queue.waiting(), 1u);
}

// A read that fails for a fault of ours, not the database's, is no outage: written whole, not
// counted with the database's lines, its piece not kept for a retry, and the room's next reads
// not held back.
TEST_F(presence_queue_test, a_fault_of_ours_in_a_read_is_no_outage)
{
    running_loop loop(1);
    const auto faulty = []() -> std::shared_ptr<const connected_audience> { throw std::logic_error("fault of ours"); };
    queue.tell({piece(1, faulty)});
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_FALSE(queue.read_ahead([] { throw std::logic_error("fault of ours"); }));
    bool read = false;
    EXPECT_TRUE(queue.read_ahead([&] { read = true; }));
    EXPECT_TRUE(read);
    EXPECT_EQ(loop.log->bounds().total(presence_queue::unread_kind), 0u);
}

} // namespace
} // namespace tav
