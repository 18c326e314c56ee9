/*
 * Checks rooms from the database row up to voice sessions. The fixture stores two rows and a room
 * map on the owner entity; the map tests load, remove and admit rooms through it, while other
 * tests build a room entity directly and look at its components. The strand test also runs the
 * owner's context on real threads, which it must stop and join before it ends. The last test needs
 * no fixture, as a voice session can stand without an owner.
 */
#include "core/context_component.h"
#include "core/eventually.h"
#include "core/held_strand.h"
#include "core/strand_component.h"
#include "db/table/table_fixture.h"
#include "server/room_component.h"
#include "server/room_entity.h"
#include "server/room_map_component.h"
#include "server/room_strand_component.h"
#include "server/room_user_map_component.h"
#include "server/room_voip_component.h"
#include "server/room_voip_session.h"
#include "server/room_voip_session_map_component.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tav {
namespace {

class room_test : public test::table_fixture
{
protected:
    void SetUp() override
    {
        // Comes first, because the lines below use the owner and the database that the base
        // fixture provides.
        table_fixture::SetUp();
        owner->add<context_component>();
        rooms = owner->add<room_map_component>();
        // The rows are opposites: room 1 leaves every optional column but social_id NULL, while
        // room 2 fills them all except social_id. Height, size and width are 4, 5 and 6, so a
        // mix-up of columns would show.
        db->execute("INSERT INTO room(id, channel_id, owner_id, social_id, created, description, image_hash, "
                    "image_height, image_size, image_width, modified, name, status, type) VALUES "
                    "(1, 1, 2, 3, 100, NULL, NULL, NULL, NULL, NULL, NULL, 'Plain', NULL, NULL), "
                    "(2, 1, 1, NULL, 200, 'About', x'beef', 4, 5, 6, 300, 'Pictured', 7, 8)");
        lease.reset(); // the map leases its own connections
    }

    std::shared_ptr<room_map_component> rooms;
};

TEST_F(room_test, get_loads_a_room_once)
{
    // An id without a row gives null and leaves no entry behind in the map.
    EXPECT_EQ(rooms->get(99), nullptr);
    EXPECT_TRUE(rooms->empty());

    const auto pictured = rooms->get(2);
    ASSERT_TRUE(pictured);
    EXPECT_EQ(rooms->get(2), pictured);
    EXPECT_EQ(pictured->get_entity(), owner);

    const auto room = pictured->get<room_component>();
    EXPECT_TRUE(room->valid());
    EXPECT_EQ(room->id, 2u);
    EXPECT_EQ(room->owner_id, 1u);
    EXPECT_EQ(room->created, 200u);
    EXPECT_EQ(room->modified, 300u);
    EXPECT_EQ(room->description, "About");
    // The blob arrives as its two raw bytes, not as hex text.
    EXPECT_EQ(room->image_hash, "\xbe\xef");
    EXPECT_EQ(room->image_width, 6u);
    EXPECT_EQ(room->name, "Pictured");
    EXPECT_EQ(room->status, 7);
    EXPECT_EQ(room->type, 8);

    // NULL columns read as empty strings and zeros, so a reader of the component cannot tell NULL
    // from an empty value.
    const auto plain = rooms->get(1)->get<room_component>();
    EXPECT_EQ(plain->description, "");
    EXPECT_EQ(plain->image_hash, "");
    EXPECT_EQ(plain->image_size, 0u);
    EXPECT_EQ(plain->social_id, 3u);

    plain->clear();
    EXPECT_FALSE(plain->valid());
    EXPECT_FALSE(room_component().valid());

    rooms->clear();
    EXPECT_TRUE(rooms->empty());
}

TEST_F(room_test, concurrent_first_gets_share_one_entity)
{
    // Sized before the threads start, so each writes its own element and the vector needs no lock.
    std::vector<std::shared_ptr<entity>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = rooms->get(1); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& room : seen)
        EXPECT_EQ(room, seen[0]);
    // Equal results alone would also pass if every get had returned null; the single entry rules
    // that out.
    EXPECT_EQ(rooms->size(), 1u);
}

TEST_F(room_test, a_removed_room_never_enters_the_map_again)
{
    // Finding a loaded room reads nothing and loads nothing.
    EXPECT_EQ(rooms->find_loaded(2), nullptr);
    EXPECT_TRUE(rooms->empty());

    // A load that read the row before the removal (which comes once the row is gone) is
    // refused afterwards, and the next get reads the row again and finds none.
    const auto before = rooms->removals();
    auto read_early = make_room_entity(owner);
    {
        sql_connection_proxy writer;
        writer->execute("DELETE FROM room WHERE id = 1");
    }
    EXPECT_EQ(rooms->remove(1), nullptr); // not loaded, yet counted
    // The count was taken before the removal, and remove raised it even though room 1 was not
    // loaded. The two no longer agree, so the early entity is turned away.
    EXPECT_EQ(rooms->admit(1, std::move(read_early), before), nullptr);
    EXPECT_EQ(rooms->find_loaded(1), nullptr);
    EXPECT_EQ(rooms->get(1), nullptr);
    EXPECT_TRUE(rooms->empty());

    // A loaded room is taken out; a load with no removal since its read is stored.
    const auto loaded = rooms->get(2);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(rooms->find_loaded(2), loaded);
    EXPECT_EQ(rooms->remove(2), loaded);
    EXPECT_EQ(rooms->find_loaded(2), nullptr);
    const auto fresh = make_room_entity(owner);
    // The count is read at the call itself, with no removal in between, so the entity is stored
    // and handed back.
    EXPECT_EQ(rooms->admit(2, fresh, rooms->removals()), fresh);
    EXPECT_EQ(rooms->find_loaded(2), fresh);
}

TEST_F(room_test, room_entity_has_its_components)
{
    const auto room = make_room_entity(owner);
    EXPECT_TRUE(room->get<room_component>());
    EXPECT_TRUE(room->get<room_strand_component>());
    EXPECT_TRUE(room->get<room_user_map_component>());
    EXPECT_TRUE(room->get<room_voip_session_map_component>());
    EXPECT_TRUE(room->get<room_voip_component>()->key.empty());
}

// A room's strand waits for no other strand: while the server strand is held (by a long
// change), each of two thousand rooms runs what is posted to its strand.
TEST_F(room_test, rooms_run_while_the_server_strand_is_held)
{
    constexpr int rooms_made = 2000;
    const auto context = owner->get<context_component>();
    // With two threads, one is left for the rooms even if the held strand occupies the other.
    context->set_thread_count(2);
    context->start();
    {
        // The inner scope lets go of the strand before the context is stopped and joined.
        test::held_strand server(owner->add<strand_component>()->get_strand());
        ASSERT_TRUE(server.held());
        std::vector<std::shared_ptr<room_entity>> loaded;
        // Each handler shares ownership of the counter, so one that runs after the wait has timed
        // out still finds it alive.
        const auto ran = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < rooms_made; ++i) {
            loaded.push_back(make_room_entity(owner));
            boost::asio::post(loaded.back()->get<room_strand_component>()->get_strand(), [ran] { ++*ran; });
        }
        EXPECT_TRUE(test::eventually([&] { return *ran == rooms_made; }, std::chrono::seconds(10))) << *ran;
    }
    context->stop();
    context->join();
}

TEST_F(room_test, voice_key_lives_while_participants_do)
{
    const auto room = make_room_entity(owner);
    const auto voice = room->get<room_voip_component>();
    const auto sessions = room->get<room_voip_session_map_component>();
    // The emptiness check, the key's creation and the insertion happen under one write lock.
    // Otherwise two first joiners could both see an empty map, and the second would replace the
    // first one's key.
    const auto join = [&](std::uint64_t user_id) {
        auto lock = sessions->write_lock();
        if (sessions->empty())
            voice->init();
        (*sessions)[user_id] = std::make_shared<room_voip_session>(owner);
    };

    join(1);
    EXPECT_EQ(voice->key.size(), 32u);
    EXPECT_NE(voice->key_created.load(), 0u);
    const auto created = voice->key_created.load();
    // The map already holds user 1, so init is not called again and the creation time stays as it
    // was.
    join(2);
    join(2); // the newer session replaces the older
    EXPECT_EQ(sessions->size(), 2u);
    EXPECT_EQ(voice->key_created.load(), created);

    // The test ends the key itself: it empties the map first and then calls shutdown.
    sessions->clear();
    voice->shutdown();
    EXPECT_TRUE(voice->key.empty());
    EXPECT_EQ(voice->key_created.load(), 0u);
}

TEST(room_voip_session, endpoint_time_and_mute)
{
    room_voip_session session;
    EXPECT_FALSE(session.valid());
    EXPECT_FALSE(session.has_endpoint());
    // A new session already carries an activity time, though it has no endpoint yet.
    EXPECT_NE(session.get_last_active(), 0);

    const boost::asio::ip::udp::endpoint sender(boost::asio::ip::make_address("192.0.2.1"), 4000);
    EXPECT_TRUE(session.endpoint.update(sender));
    EXPECT_TRUE(session.has_endpoint());
    // Only the port differs from the stored endpoint, and that is enough to count as a change.
    EXPECT_TRUE(session.endpoint.update({boost::asio::ip::make_address("192.0.2.1"), 4001}));

    session.set_muted(true);
    EXPECT_EQ(session.flags.load(), room_voip_session::bit_muted);
    session.set_muted(false);
    EXPECT_EQ(session.flags.load(), 0u);

    // Muted again so that clear has a flag to reset. Unlike construction, clear leaves the
    // activity time at zero.
    session.set_muted(true);
    session.clear();
    EXPECT_EQ(session.flags.load(), 0u);
    EXPECT_FALSE(session.has_endpoint());
    EXPECT_EQ(session.get_last_active(), 0);
}

} // namespace
} // namespace tav
