// The two notifies the server sends on its own (a voice participant dropped, a quantum member
// expired): their header, nested body bytes, size bound and validity.
#include "message/data_factory.h"
#include "message/message_test_util.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/room/room_fieldless_messages.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace tav {
namespace {

using test::body_of;
using test::hex;

TEST(sweep_notifies, room_remove_voip_user)
{
    room_remove_voip_user_notify notify;
    EXPECT_EQ(notify.kind, 3);
    EXPECT_EQ(notify.area, 5);
    EXPECT_EQ(notify.type, 3011);
    EXPECT_FALSE(notify.has_flag(data::flag_response));
    EXPECT_FALSE(notify.valid());
    notify.room_id = 9;
    EXPECT_FALSE(notify.valid()); // no user yet
    notify.user_id = 200;
    EXPECT_TRUE(notify.valid()); // the channel is not required
    notify.data_notify::user_id = 200;
    notify.channel_id = 3;
    notify.id = 7;
    notify.timestamp = 5;
    // [[[[data], actor], channel, room], user]: one more level for the leaf.
    EXPECT_EQ(hex(body_of(notify)), "91 92 93 92 95 00 07 00 00 05 cc c8 03 09 cc c8");
    EXPECT_EQ(notify.packed_size(), 28u + 40u);

    const auto built = make_data(notify.serialize());
    ASSERT_TRUE(built);
    ASSERT_EQ(typeid(*built), typeid(room_remove_voip_user_notify));
    const auto& read = static_cast<const room_remove_voip_user_notify&>(*built);
    EXPECT_EQ(read.channel_id, 3u);
    EXPECT_EQ(read.room_id, 9u);
    EXPECT_EQ(read.user_id, 200u);
    EXPECT_EQ(read.data_notify::user_id, 200u);
}

TEST(sweep_notifies, quantum_remove_user)
{
    quantum_remove_user_notify notify;
    EXPECT_EQ(notify.kind, 3);
    EXPECT_EQ(notify.area, 9);
    EXPECT_EQ(notify.type, 3007);
    EXPECT_EQ(notify.data_notify::user_id, 0u);
    notify.user_id = 4;
    EXPECT_FALSE(notify.valid());
    notify.quantum_id = 128;
    EXPECT_TRUE(notify.valid());
    notify.timestamp = 5;
    EXPECT_EQ(hex(body_of(notify)), "91 92 92 92 95 00 00 00 00 05 00 cc 80 04");
    EXPECT_EQ(notify.packed_size(), 28u + 31u);

    const auto built = make_data(notify.serialize());
    ASSERT_TRUE(built);
    ASSERT_EQ(typeid(*built), typeid(quantum_remove_user_notify));
    EXPECT_EQ(static_cast<const quantum_remove_user_notify&>(*built).quantum_id, 128u);
}

} // namespace
} // namespace tav
