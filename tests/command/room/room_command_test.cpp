// The room guards on the table fixture's world: who sees and manages a room through the
// channel a request names, the administrator passing both but only through the room's own
// channel, objects that must lie in the request's room whatever the caller's flags, and the
// room's notify audience.
#include "command/room/room_command.h"
#include "command/channel/channel_guard.h"
#include "command/room/room_file_checks.h"

#include "db/table/content_fixture.h"
#include "db/table/room_text_table.h"
#include "core/shared_entity.h"
#include "server/user_component.h"

#include <optional>
#include <set>
#include <string>

namespace tav {
namespace {

using room_command_test = test::content_fixture;

std::shared_ptr<entity> caller(std::uint64_t id, bool admin)
{
    auto user = std::make_shared<shared_entity>();
    const auto component = user->add<user_component>();
    component->id = id;
    component->set_admin(admin);
    return user;
}

TEST_F(room_command_test, guards)
{
    struct row
    {
        std::uint64_t user = 0;
        bool admin = false;
        std::uint64_t room = 0;
        std::uint64_t channel = 0;
        bool visible = false;
        bool manageable = false;
        bool creates = false;
    };
    const row rows[] = {
        {1, false, 1, 1, true, true, true},    // public room, holder of the public bit
        {3, false, 1, 1, true, false, false},  // public room, no bits
        {2, false, 2, 2, true, true, true},    // secret member holding the secret bit
        {4, false, 2, 2, false, false, false}, // outsider of the secret channel
        {4, true, 2, 2, true, true, true},     // the same outsider as administrator
        {4, true, 2, 1, false, false, true},   // ... naming the room through another channel
        {4, true, 99, 1, true, true, true},    // ... naming a missing room, which the command answers
        {2, false, 2, 1, false, false, false}, // a secret room named with a public channel
        {1, false, 4, 1, false, false, true},  // closed room through the public channel
    };
    for (const auto& r : rows) {
        SCOPED_TRACE("user " + std::to_string(r.user) + (r.admin ? " (admin)" : "") + ", room " +
                     std::to_string(r.room) + ", channel " + std::to_string(r.channel));
        command_call call(caller(r.user, r.admin), nullptr);
        EXPECT_EQ(room_visible(call, r.room, r.channel), r.visible);
        EXPECT_EQ(room_manageable(call, r.room, r.channel), r.manageable);
        EXPECT_EQ(!channel_guard(call, channel_right::manage, r.channel).refused(), r.creates);
    }
}

TEST_F(room_command_test, objects_lie_in_the_named_room_even_for_an_administrator)
{
    command_call call(caller(3, true), nullptr);
    auto* connection = &call.connection();
    EXPECT_TRUE(room_text_exists(connection, 1, 1));
    EXPECT_TRUE(room_text_exists(connection, 20, 2));
    EXPECT_FALSE(room_text_exists(connection, 20, 1));
    EXPECT_FALSE(room_text_exists(connection, 0, 1));

    db->execute("INSERT INTO room_folder(id, room_id, owner_id, created, name) VALUES (1, 2, 2, 1, 'a')");
    EXPECT_TRUE(folder_in_room(call, 1, 2));
    EXPECT_FALSE(folder_in_room(call, 1, 1));
    // Folder 0 is the top level of every room.
    EXPECT_TRUE(folder_in_room(call, 0, 1));
}

TEST_F(room_command_test, the_notice_asks_for_the_room_audience_when_delivered)
{
    // Who of the users asked (1, 2 and 3) sees the secret room's channel; no value (every user)
    // for a room of the public one; nobody for a room that is not there, which is gone: the
    // administrators do not hear of it either.
    const struct
    {
        std::uint64_t room;
        std::optional<std::set<std::uint64_t>> sight;
        bool gone;
    } cases[] = {{2, std::set<std::uint64_t>{1, 2}, false}, {1, std::nullopt, false}, {99, std::set<std::uint64_t>{}, true}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.room);
        const notice told = room_notice(nullptr, row.room);
        ASSERT_TRUE(told.compute_sight.among && told.compute_sight.within && told.compute_sight.gone);
        EXPECT_EQ(told.compute_sight.gone(), row.gone);
        EXPECT_EQ(told.to, notice::audience::sight);
        EXPECT_EQ(told.compute_sight.among({1, 2, 3}), row.sight);
        // From the channel's own rows, the same while they are within the bound.
        const auto read = told.compute_sight.within(10);
        EXPECT_FALSE(read.more);
        EXPECT_EQ(read.users, row.sight);
    }
    // Past the bound, a secret channel's rows are left to the connected to be asked.
    EXPECT_TRUE(room_notice(nullptr, 2).compute_sight.within(1).more);
}

} // namespace
} // namespace tav
