/*
 * Tests the server's user entity and its parts against rows of the test database: loading, limits
 * from roles, flags, lookup by id or hash, and the lists of hashes. The update tests drive an
 * io_context by hand. A call to update only queues work on the strand, and nothing is written
 * until the test runs the context, so a test can look at the row before and after. Where the
 * window matters, the component's clock is replaced by one that reads test_now, and a trigger
 * counts the real writes.
 */
#include "core/clock.h"
#include "core/security_exception.h"
#include "core/strand_component.h"
#include "crypto/base58.h"
#include "crypto/dilithium_verifier_component.h"
#include "crypto/ed25519_verifier_component.h"
#include "crypto/kyber_encrypter_component.h"
#include "db/sql_read.h"
#include "db/table/select_column.h"
#include "db/table/table_fixture.h"
#include "db/table/user_blacklist_table.h"
#include "db/table/user_table.h"
#include "message/user/user_data.h"
#include "core/clock.h"
#include "server/device_map_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_entity.h"
#include "server/user_map_component.h"
#include "server/user_whitelist_component.h"

#include <boost/asio/io_context.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tav {
namespace {

using test::table_fixture;

class user_test : public table_fixture
{
protected:
    // The caller gets only the component, so the entity is kept in entities; otherwise the
    // reference held here would end with this function. The id must name an existing row, because
    // the result of user_get is dereferenced at once.
    std::shared_ptr<user_component> loaded(std::uint64_t id)
    {
        auto user = make_user_entity(owner);
        user->get<user_component>()->load(*user_get(db, id));
        entities.push_back(user);
        return user->get<user_component>();
    }

    std::vector<std::shared_ptr<entity>> entities;
};

TEST_F(user_test, load_takes_the_row)
{
    const auto alice = loaded(1);
    EXPECT_EQ(alice->id, 1u);
    EXPECT_TRUE(alice->is_active());
    EXPECT_EQ(alice->avatar.load(), 7);
    EXPECT_EQ(alice->created, 1000u);
    EXPECT_EQ(alice->modified.load(), 5000u);
    EXPECT_EQ(alice->hash, "\xa1");
    EXPECT_EQ(alice->get_hash_base58(), base58_encode(std::string("\xa1")));
    EXPECT_EQ(alice->get_image_hash(), "\xaa");
    EXPECT_EQ(alice->image_height.load(), 10u);
    EXPECT_EQ(alice->image_size.load(), 20u);
    EXPECT_EQ(alice->image_width.load(), 30u);
    EXPECT_EQ(alice->get_name(), "alice");

    const auto carol = loaded(3);
    EXPECT_FALSE(carol->is_active());
    EXPECT_EQ(carol->get_image_hash(), "");
    EXPECT_EQ(carol->modified.load(), 0u);

    const auto record = alice->make_user_data();
    EXPECT_EQ(record->id, 1u);
    EXPECT_EQ(record->name, "alice");
    EXPECT_EQ(record->modified, 5000u);
    EXPECT_TRUE(record->hash.empty());
}

TEST_F(user_test, empty_hash_gives_empty_base58)
{
    user_component user;
    EXPECT_EQ(user.get_hash_base58(), "");
}

TEST_F(user_test, role_limits_take_the_largest_value_or_the_default_role)
{
    struct row
    {
        const char* name;
        std::uint64_t id;
        std::uint32_t message_size;
        std::uint32_t attachments;
        std::uint64_t file_size;
        std::uint64_t public_attachment_size;
    };
    // Several roles give the largest value of each limit, no role at all gives those of Default,
    // and a role without limits gives zeros instead of falling back to Default. The 4294967296 is
    // 2^32, one more than 32 bits can hold, hence the wider type for sizes.
    const row rows[] = {
        {"Admin and User", 1, 16384, 8, 4294967296, 31457280},
        {"no role: Default", 3, 2048, 1, 16777216, 6291456},
        {"only a role without limits", 2, 0, 0, 0, 0},
    };
    // The forms on the caller's lease read the same, and a check holding one takes no
    // connection from the pool: with no idle connection, none is made and given back.
    sql_get_pool()->clear();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        user_component user;
        user.id = r.id;
        EXPECT_EQ(user.message_size(db), r.message_size);
        EXPECT_EQ(user.attachments(db), r.attachments);
        EXPECT_EQ(user.file_size(db), r.file_size);
        EXPECT_EQ(user.public_attachment_size(db), r.public_attachment_size);
    }
    user_component carol;
    carol.id = 3;
    EXPECT_EQ(carol.attachment_size(db), 16777216u);
    EXPECT_EQ(carol.private_attachment_size(db), 2097152u);
    // This check must stand before the loop below. It shows that no call above took a connection
    // and gave it back, and the forms below, which get no lease, may do just that.
    EXPECT_EQ(sql_get_pool()->size(), 0u);

    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        user_component user;
        user.id = r.id;
        EXPECT_EQ(user.message_size(), r.message_size);
        EXPECT_EQ(user.attachments(), r.attachments);
        EXPECT_EQ(user.file_size(), r.file_size);
        EXPECT_EQ(user.public_attachment_size(), r.public_attachment_size);
    }
    EXPECT_EQ(carol.get_permissions().get(), 483359u);
    EXPECT_EQ(carol.attachment_size(), 16777216u);
    EXPECT_EQ(carol.private_attachment_size(), 2097152u);
}

TEST_F(user_test, flags_change_only_their_bits)
{
    user_component user;
    user.flags = user_component::bit_active | user_component::bit_admin | user_component::bit_blacklisted |
                 user_component::bit_whitelisted;
    user.set_inactive(true);
    EXPECT_EQ(user.flags.load(),
              user_component::bit_admin | user_component::bit_blacklisted | user_component::bit_whitelisted);
    user.set_inactive(false);
    EXPECT_TRUE(user.is_active());

    user.id = 5;
    user.hash = "h";
    user.set_name("n");
    user.avatar = 3;
    user.clear();
    EXPECT_EQ(user.flags.load(), 0u);
    EXPECT_EQ(user.id, 0u);
    EXPECT_EQ(user.hash, "");
    EXPECT_EQ(user.get_name(), "");
    EXPECT_EQ(user.avatar.load(), 0);
}

class user_update_test : public user_test
{
protected:
    void SetUp() override
    {
        user_test::SetUp();
        // No thread runs this io_context, so strand work waits until the test calls io.run() and
        // then executes on the test's own thread.
        owner->add<strand_component>(io);
    }
    boost::asio::io_context io;
};

TEST_F(user_update_test, update_writes_activity_on_the_strand)
{
    auto carol = loaded(3);
    carol->update();
    EXPECT_EQ(value("SELECT active FROM user WHERE id = 3"), "0"); // not before the strand runs it
    io.run();

    EXPECT_TRUE(carol->is_active());
    EXPECT_NE(carol->modified.load(), 0u);
    EXPECT_EQ(value("SELECT active FROM user WHERE id = 3"), "1");
    EXPECT_EQ(value("SELECT modified FROM user WHERE id = 3"), std::to_string(carol->modified.load()));
}

TEST_F(user_update_test, calls_while_a_write_waits_share_it)
{
    // The trigger adds one row per updated user row, so the number of rows in writes is the number
    // of writes that reached the table.
    db->execute("CREATE TABLE writes(n INTEGER);"
                "CREATE TRIGGER counted AFTER UPDATE ON user BEGIN INSERT INTO writes VALUES(1); END;");
    auto carol = loaded(3);
    for (int i = 0; i < 1000; ++i)
        carol->update();
    // Taken after the 1000 calls and before the run: a modified time at or after it shows that the
    // write uses the time it runs, not that of the first call it serves.
    const auto before_write = static_cast<std::uint64_t>(system_milliseconds());
    io.run();
    EXPECT_EQ(count("writes"), 1);
    EXPECT_GE(carol->modified.load(), before_write);
}

// The time update reads, set by the test.
std::int64_t test_now = 0;

TEST_F(user_update_test, calls_within_a_second_of_the_last_write_share_it)
{
    db->execute("CREATE TABLE writes(n INTEGER);"
                "CREATE TRIGGER counted AFTER UPDATE ON user BEGIN INSERT INTO writes VALUES(1); END;");
    auto carol = loaded(3);
    // The lambda reads a variable shared between tests, so call_at must set it before each update;
    // it may still hold another test's time.
    carol->clock = [] { return test_now; };
    const auto row_modified = [&] { return std::stoull(value("SELECT modified FROM user WHERE id = 3")); };
    const auto call_at = [&](std::int64_t now) {
        test_now = now;
        carol->update();
        // run() returns when no work is left and leaves the context stopped. Without restart the
        // next run() would return at once and the queued write would not happen.
        io.restart();
        io.run();
    };
    const std::int64_t start = 1'700'000'000'000;
    constexpr auto window = static_cast<std::int64_t>(user_component::shared_write_window);

    // Requests every 100 ms for 2.5 s: each one's time is covered by the row within the
    // window, and the row is written at the first, then once each time the last is a second old.
    for (std::int64_t now = start; now <= start + 2500; now += 100) {
        SCOPED_TRACE(now - start);
        call_at(now);
        EXPECT_LE(static_cast<std::uint64_t>(now), row_modified() + user_component::shared_write_window);
    }
    // Writes fall at 0, 1000 and 2000 ms. The call at 900 still shares the first write, the one at
    // 1000 has reached the window and writes, and those from 2100 to 2500 share the third.
    EXPECT_EQ(count("writes"), 3);
    EXPECT_EQ(row_modified(), static_cast<std::uint64_t>(start + 2000));

    // The window's edges, the clock set back among them: (time of the call, a write?).
    const struct
    {
        const char* name;
        std::int64_t offset; // from the last write
        bool writes;
    } rows[] = {
        {"just inside the window", window - 1, false},
        {"at its end", window, true},
        {"set back within the window", -(window - 1), false},
        {"set back by the whole window", -window, true},
    };
    // Each offset counts from the last write, so the cases build on each other. From start + 2000,
    // the second case writes at start + 3000, the third at start + 2001 is 999 ms away and shared,
    // and the fourth writes at start + 2000. Distance counts in both directions, so a clock set
    // back far enough moves modified backwards instead of blocking writes.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto written = static_cast<std::int64_t>(row_modified());
        const auto writes = count("writes");
        call_at(written + row.offset);
        EXPECT_EQ(count("writes"), writes + (row.writes ? 1 : 0));
        EXPECT_EQ(row_modified(), static_cast<std::uint64_t>(row.writes ? written + row.offset : written));
        EXPECT_EQ(carol->modified.load(), row_modified());
    }

    // A user marked inactive (removed) is written again at once.
    const auto writes = count("writes");
    const auto written = static_cast<std::int64_t>(row_modified());
    db->execute("UPDATE user SET active = 0 WHERE id = 3");
    carol->set_active(false);
    // One millisecond after the last write is deep inside the window, so only the inactive state
    // can explain this write.
    call_at(written + 1);
    EXPECT_EQ(count("writes"), writes + 2); // the statement above and the activity write
    EXPECT_EQ(value("SELECT active FROM user WHERE id = 3"), "1");
    EXPECT_EQ(row_modified(), static_cast<std::uint64_t>(written + 1));
}

TEST_F(user_update_test, update_of_an_unknown_id_changes_nothing)
{
    auto user = make_user_entity(owner);
    auto component = user->get<user_component>();
    // No row has id 99, so the statement changes nothing, and the component must not claim to be
    // active: its state follows the row, not the call.
    component->id = 99;
    component->update();
    io.run();
    EXPECT_EQ(component->flags.load(), 0u);
    EXPECT_EQ(component->modified.load(), 0u);
}

TEST_F(user_update_test, update_outlives_the_user_entity)
{
    {
        // The test's reference to the entity is gone when the scope ends, before the strand has
        // run anything. The queued task must hold or copy what it needs, and the write still takes
        // place.
        auto user = make_user_entity(owner);
        user->get<user_component>()->id = 3;
        user->get<user_component>()->update();
    }
    io.run(); // under the address sanitizer a task holding a bare pointer would fail here
    EXPECT_EQ(value("SELECT active FROM user WHERE id = 3"), "1");
}

// The write is best effort, on the strand that every change waits for: beside another
// connection's write lock it fails at once instead of waiting the busy timeout, and after it
// failed no call tries again within the window, though the user is inactive (whose calls are
// otherwise never shared).
TEST_F(user_update_test, a_write_beside_another_lock_fails_at_once_and_the_next_waits_the_window)
{
    db->execute("CREATE TABLE writes(n INTEGER);"
                "CREATE TRIGGER counted AFTER UPDATE ON user BEGIN INSERT INTO writes VALUES(1); END;");
    auto carol = loaded(3);
    carol->clock = [] { return test_now; };
    const auto call_at = [&](std::int64_t now) {
        test_now = now;
        carol->update();
        io.restart();
        const auto began = std::chrono::steady_clock::now();
        io.run();
        return std::chrono::steady_clock::now() - began;
    };
    const std::int64_t failed = 1'700'000'000'000;
    db->execute("BEGIN IMMEDIATE");
    // Only the run is timed. Half of lock_wait separates the two outcomes: a write that waited for
    // the lock would take the whole of it.
    EXPECT_LT(call_at(failed), owner->get<sql_util_component>()->lock_wait() / 2);
    db->execute("ROLLBACK");
    EXPECT_EQ(count("writes"), 0);
    // A failed write leaves the component as it was; the flag changes only with a write that
    // succeeds.
    EXPECT_FALSE(carol->is_active());

    constexpr auto window = static_cast<std::int64_t>(user_component::shared_write_window);
    const struct
    {
        const char* name;
        std::int64_t offset; // from the failed write
        int writes;
    } rows[] = {
        {"just inside the window", window - 1, 0},
        {"at its end", window, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        call_at(failed + row.offset);
        EXPECT_EQ(count("writes"), row.writes);
    }
    EXPECT_TRUE(carol->is_active());
    EXPECT_EQ(value("SELECT modified FROM user WHERE id = 3"), std::to_string(failed + window));
}

TEST_F(user_test, user_entity_load_stops_at_a_bad_key)
{
    auto user = make_user_entity(owner);
    EXPECT_TRUE(user->get<device_map_component>());
    user_data record;
    record.id = 7;
    // The lengths 2592, 32 and 1568 are those of Dilithium5, Ed25519 and Kyber1024 public keys;
    // the second is one byte short here.
    record.dilithium_public_key = std::string(2592, 'd');
    record.ed25519_public_key = std::string(31, 'e');
    record.kyber_public_key = std::string(1568, 'k');

    EXPECT_THROW(user->load(record), security_exception);
    // The load takes the keys in order and undoes nothing: Dilithium is set, Kyber after the bad
    // key is not, and the id is still 0. An entity whose load threw is thus half filled, and a
    // later load with good keys completes it.
    EXPECT_EQ(user->get<dilithium_verifier_component>()->public_key().size(), 2592u);
    EXPECT_TRUE(user->get<kyber_encrypter_component>()->public_key().empty());
    EXPECT_EQ(user->get<user_component>()->id, 0u);

    record.ed25519_public_key = std::string(32, 'e');
    user->load(record);
    EXPECT_EQ(user->get<ed25519_verifier_component>()->public_key().size(), 32u);
    EXPECT_EQ(user->get<kyber_encrypter_component>()->public_key().size(), 1568u);
    EXPECT_EQ(user->get<user_component>()->id, 7u);
}

TEST_F(user_test, user_map_refuses_a_second_id_or_hash)
{
    user_map_component map;
    const auto make = [&](std::uint64_t id, const std::string& hash) {
        auto user = make_user_entity(owner);
        user->get<user_component>()->id = id;
        user->get<user_component>()->hash = hash;
        return user;
    };
    const auto first = make(2, "hash-b");
    ASSERT_TRUE(map.add(first));
    EXPECT_FALSE(map.add(make(3, "hash-b")));
    EXPECT_FALSE(map.add(make(2, "hash-c")));
    EXPECT_FALSE(map.add(std::make_shared<user_entity>(owner))); // no user component
    ASSERT_TRUE(map.add(make(1, "hash-a")));

    EXPECT_EQ(map.get_by_id(2), first);
    EXPECT_EQ(map.get_by_hash(std::string_view("hash-b")), first);
    // The refused entity had a new id but a taken hash; finding nothing under 3 shows that a
    // refusal leaves no half entry.
    EXPECT_EQ(map.get_by_id(3), nullptr);

    // Offered in one step: a second entity of a user held already gets the one held.
    EXPECT_EQ(map.add_or_get(make(2, "hash-b")), first);
    const auto fourth = make(4, "hash-d");
    EXPECT_EQ(map.add_or_get(fourth), fourth);
    EXPECT_EQ(map.add_or_get(make(4, "hash-e")), nullptr) << "an id another hash holds";
    EXPECT_EQ(map.add_or_get(std::make_shared<user_entity>(owner)), nullptr);

    std::vector<std::uint64_t> ids;
    map.for_each([&](const std::shared_ptr<entity>& user) { ids.push_back(user_map::get_id(user)); });
    // User 2 was added before user 1, so the order comes from the ids and not from insertion.
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 4}));

    map.clear();
    EXPECT_EQ(map.get_by_id(2), nullptr);
    EXPECT_EQ(map.get_by_hash("hash-b"), nullptr);
}

TEST_F(user_test, blacklist_and_whitelist_load_their_tables)
{
    EXPECT_TRUE(select_column(db, "user_whitelist", "hash").empty());
    // The hashes go into the table before start, because start is what reads it into the
    // component.
    user_blacklist_add(db, "\xa1");
    user_blacklist_add(db, "\xa2");

    auto black = owner->add<user_blacklist_component>();
    auto white = owner->add<user_whitelist_component>();
    lease.reset(); // start leases its own connection
    black->start();
    white->start();
    EXPECT_EQ(black->size(), 2u);
    EXPECT_TRUE(black->contains("\xa2"));
    EXPECT_TRUE(white->empty());

    auto user = make_user_entity(owner);
    user->get<user_component>()->hash = "\xa2";
    // The result says whether the list changed: a second add of the same user gives false.
    EXPECT_TRUE(white->add_user(user));
    EXPECT_FALSE(white->add_user(user));
    EXPECT_TRUE(black->remove_user(user));
    EXPECT_FALSE(black->contains("\xa2"));
}

} // namespace
} // namespace tav
