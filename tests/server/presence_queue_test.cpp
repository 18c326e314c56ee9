// A room's presence queue on its own, no server: what waits while one piece is being sent is
// bounded by the users, a later change of a user takes the place of the older one at the back,
// a piece overtaken after it was queued is dropped as it is taken, and a piece whose audience
// cannot be read again waits rather than vanish, sent with the next news or once it is retried. No device is connected: the seal hook shows
// which pieces went, in order.
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/global_entity.h"
#include "core/shared_entity.h"
#include "message/room/room_fieldless_messages.h"
#include "server/connected_audience.h"
#include "server/presence_queue.h"

#include <gtest/gtest.h>

#include <atomic>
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
        const int seen = room.change(user_id);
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
        made.holds = [this, user_id, seen] { return room.latest(user_id, seen); };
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
            throw std::runtime_error("read failed");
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
    const auto owner = std::make_shared<shared_entity>();
    const auto context = owner->add<context_component>();
    context->set_thread_count(1);
    context->start();
    global_entity = owner;
    std::atomic<int> failures = 2;
    const auto flaky = [&failures]() -> std::shared_ptr<const connected_audience> {
        if (failures.fetch_sub(1) > 0)
            throw std::runtime_error("read failed");
        return std::make_shared<const connected_audience>(connected_audience::sight(std::set<std::uint64_t>{}));
    };
    queue.tell({piece(1, flaky)});
    EXPECT_TRUE(test::eventually([&] {
        const std::lock_guard held(mutex);
        return !sent.empty();
    }));
    EXPECT_EQ(taken_sent(), (std::vector<sent_piece>{{1, 1}}));
    EXPECT_EQ(queue.waiting(), 0u);
    global_entity.reset();
    context->stop();
    context->join();
}

} // namespace
} // namespace tav
