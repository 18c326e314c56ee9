// News of a room or a channel raced behind its removal: a change committed just before the
// removal, whose audience is read only once the removal is committed and told. Whoever heard the
// removal hears nothing of the room or channel after it, the administrators too, who see every
// room and channel while it lives: an administrator listening on three connections, and a
// member. Each row makes channel k (secret, the member in it) and its room k afresh.
#include "command/udp_fixture.h"
#include "db/sql_connection.h"
#include "db/sql_connection_proxy.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_notify.h"
#include "message/data_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_notify.h"
#include "server/notify.h"
#include "server/sight_losses.h"
#include "server/user_component.h"

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace tav {
namespace {

class removal_news_test : public udp_fixture
{
protected:
    // One holds the hook's news back while the removal is answered and told.
    removal_news_test() { worker_threads = 4; }

    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        for (auto* peer : {&pa1, &pa2, &pa3, &pm})
            *peer = std::make_unique<udp_peer>(udp_port);
        // a, joined first, is the administrator; r a second one, who makes the news.
        ASSERT_NO_FATAL_FAILURE(join_all({{&a, "a"}, {&member, "member"}, {&r, "r"}}));
        user_of(r)->get<user_component>()->set_admin(true);
        for (auto* client : {&a2, &a3}) {
            client->keys = a.keys;
            client->connect(port);
            ASSERT_EQ(client->handshake(), 0);
        }
        for (const auto& device : devices())
            ASSERT_NO_FATAL_FAILURE(listening(device.client, device.peer, device.device));
    }

    void TearDown() override
    {
        set_sight_ask_hook({});
        set_sight_loss_hook({});
        udp_fixture::TearDown();
    }

    struct device
    {
        const char* name;
        test_client& client;
        udp_peer& peer;
        std::uint32_t device;
    };
    std::vector<device> devices()
    {
        return {{"a's first device", a, *pa1, 1},
                {"a's second device", a2, *pa2, 2},
                {"a's third device", a3, *pa3, 3},
                {"the member's device", member, *pm, 1}};
    }

    void execute(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    // Secret channel k with its room k, the member in the channel.
    void make(std::uint64_t k)
    {
        const auto id = std::to_string(k), owner = std::to_string(ids[&a]);
        execute("INSERT INTO channel(id, owner_id, created, name, secret) VALUES (" + id + ", " + owner + ", 1, 'c" +
                id + "', 1);"
                "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (" + id + ", " + id + ", " +
                owner + ", 1, 'r" + id + "', 1);"
                "INSERT INTO channel_user(channel_id, user_id, created) VALUES (" + id + ", " +
                std::to_string(ids[&member]) + ", 1)");
    }

    // A change that must go through, asked over that connection.
    static void done_by(test_client& client, const data& request)
    {
        const auto answer = std::dynamic_pointer_cast<data_response>(make_data(client.socket->write_read(request.serialize())));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, data_status::none);
    }

    test_client a, a2, a3, member, r;
    std::unique_ptr<udp_peer> pa1, pa2, pa3, pm;
};

template <class Request>
std::shared_ptr<Request> of(std::uint64_t k)
{
    auto request = std::make_shared<Request>();
    request->id = 1;
    request->channel_id = k;
    if constexpr (requires { request->room_id; })
        request->room_id = k;
    return request;
}

std::shared_ptr<room_add_text_request> text_in(std::uint64_t k)
{
    auto text = of<room_add_text_request>(k);
    text->timestamp = 1000 + k;
    text->text = "raced";
    return text;
}

std::shared_ptr<channel_edit_request> color_of(std::uint64_t k)
{
    auto edit = of<channel_edit_request>(k);
    edit->name = "unused";
    edit->mask = channel_edit_request::mask_color;
    edit->color = 7;
    return edit;
}

// Whether the message is the removal that tells k is gone: of room k, or of channel k.
bool tells_removal(const data& message, std::uint64_t k, bool channel)
{
    if (channel) {
        const auto* gone = dynamic_cast<const channel_remove_notify*>(&message);
        return gone && gone->channel_id == k;
    }
    const auto* gone = dynamic_cast<const room_remove_notify*>(&message);
    return gone && gone->room_id == k;
}

// Whether the message is news of channel k or of its room.
bool of_k(const data& message, std::uint64_t k)
{
    if (const auto* channel = dynamic_cast<const channel_notify*>(&message))
        return channel->channel_id == k;
    if (const auto* room = dynamic_cast<const room_notify*>(&message))
        return room->channel_id == k || room->room_id == k;
    return false;
}

TEST_F(removal_news_test, news_read_after_its_rooms_or_channels_removal_reaches_nobody)
{
    // Where the news is held: before its audience is read, or, for news that is itself a
    // loss, between its first read and its channel's lock (read again under it).
    enum class held
    {
        before_read,
        before_loss,
    };
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<data>(std::uint64_t k)> news;
        held at;
        std::function<bool(const data_notify&, std::uint64_t k)> is_news;
        bool channel_removed;
    } cases[] = {
        {"a text of the room, the room removed", [](std::uint64_t k) { return text_in(k); }, held::before_read,
         [](const data_notify& n, std::uint64_t k) {
             const auto* text = dynamic_cast<const room_add_text_notify*>(&n);
             return text && text->room_id == k;
         },
         false},
        {"a text of the room, its channel removed", [](std::uint64_t k) { return text_in(k); }, held::before_read,
         [](const data_notify& n, std::uint64_t k) {
             const auto* text = dynamic_cast<const room_add_text_notify*>(&n);
             return text && text->room_id == k;
         },
         true},
        {"an edit of the channel, the channel removed", [](std::uint64_t k) { return color_of(k); }, held::before_read,
         [](const data_notify& n, std::uint64_t k) {
             const auto* edit = dynamic_cast<const channel_edit_notify*>(&n);
             return edit && edit->channel_id == k;
         },
         true},
        {"the room's removal, its channel removed", [](std::uint64_t k) { return of<room_remove_request>(k); },
         held::before_loss,
         [](const data_notify& n, std::uint64_t k) {
             const auto* gone = dynamic_cast<const room_remove_notify*>(&n);
             return gone && gone->room_id == k;
         },
         true},
    };
    std::uint64_t k = 10;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        ++k;
        make(k);
        for (const auto& device : devices())
            ASSERT_NO_FATAL_FAILURE(udp_ping(device.client, device.peer, device.device));

        // What each device heard, in order: up to the removal while the news is held, then up
        // to the answer of a ping once every fan-out is done.
        std::vector<std::vector<std::shared_ptr<data>>> heard(devices().size());
        std::atomic<int> taken{0};
        std::promise<void> removed;
        const auto remove_first = [&, k](const data_notify& notify) {
            if (!row.is_news(notify, k) || taken++ != 0)
                return;
            if (row.channel_removed)
                done_by(a, *of<channel_remove_request>(k));
            else
                done_by(a, *of<room_remove_request>(k));
            const auto all = devices();
            for (std::size_t i = 0; i < all.size(); ++i) {
                bool told = false;
                for (int n = 0; n < 64 && !told; ++n) {
                    const auto packet = all[i].peer.receive();
                    if (!packet)
                        break;
                    auto message = open(all[i].client, *packet);
                    told = message && tells_removal(*message, k, row.channel_removed);
                    if (message)
                        heard[i].push_back(std::move(message));
                }
                EXPECT_TRUE(told) << all[i].name << " never heard the removal";
            }
            removed.set_value();
        };
        if (row.at == held::before_read)
            set_sight_ask_hook(remove_first);
        else
            set_sight_loss_hook(remove_first);
        done_by(r, *row.news(k));
        ASSERT_EQ(removed.get_future().wait_for(30s), std::future_status::ready);
        settle();
        set_sight_ask_hook({});
        set_sight_loss_hook({});
        EXPECT_EQ(taken, 1);

        const auto all = devices();
        for (std::size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(all[i].name);
            ASSERT_NO_FATAL_FAILURE(heard_until_ping(all[i].client, all[i].peer, heard[i], all[i].device));
            bool gone = false;
            for (const auto& message : heard[i]) {
                if (!message)
                    continue;
                if (gone)
                    EXPECT_FALSE(of_k(*message, k)) << "news of a removed room or channel after its removal";
                gone = gone || tells_removal(*message, k, row.channel_removed);
            }
            EXPECT_TRUE(gone);
        }
    }
}

} // namespace
} // namespace tav
