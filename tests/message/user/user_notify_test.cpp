// The user area's notify base, through the join's notify.
#include "message/data_factory.h"
#include "message/message_test_util.h"
#include "message/user/user_fieldless_messages.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace tav {
namespace {

using test::body_of;
using test::hex;

TEST(user_notify, add_notify_bytes_and_validity)
{
    user_add_notify notify;
    EXPECT_EQ(notify.kind, 3);
    EXPECT_EQ(notify.area, 8);
    EXPECT_EQ(notify.type, 1000);
    EXPECT_FALSE(notify.valid());
    notify.id = 7;
    notify.timestamp = 5;
    // The joining user is both the acting user and the one the notify is about.
    notify.data_notify::user_id = 300;
    notify.user_notify::user_id = 300;
    EXPECT_TRUE(notify.valid());
    EXPECT_EQ(hex(body_of(notify)), "91 92 92 95 00 07 00 00 05 cd 01 2c cd 01 2c");

    const auto built = make_data(notify.serialize());
    ASSERT_TRUE(built);
    ASSERT_EQ(typeid(*built), typeid(user_add_notify));
    EXPECT_EQ(static_cast<const user_add_notify&>(*built).user_notify::user_id, 300u);
}

} // namespace
} // namespace tav
