// The settings component's defaults and flag word.
#include "core/config_component.h"

#include "core/clock.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

TEST(config_component, starts_with_the_defaults_and_the_current_time)
{
    // Read before the construction, so `started` can equal it within the same millisecond but not
    // precede it, unless the system clock is set back.
    const auto before = static_cast<std::uint64_t>(system_milliseconds());
    config_component config;
    EXPECT_GE(config.started, before);
    EXPECT_EQ(config.port, 1337);
    EXPECT_EQ(config.database, config_component::database_none);
    EXPECT_FALSE(config.is_sqlite());
    EXPECT_TRUE(config.is_public());
    EXPECT_EQ(config.get_version(), program_version);
}

TEST(config_component, each_flag_changes_alone)
{
    config_component config;
    config.set_admin(true);
    config.set_private(true);
    EXPECT_TRUE(config.is_admin());
    EXPECT_TRUE(config.is_private());
    // Going public has to undo set_private(true) and leave the admin flag as it was.
    config.set_public(true);
    EXPECT_TRUE(config.is_public());
    EXPECT_TRUE(config.is_admin());
    config.set_admin(false);
    // The whole word is compared, not one flag: zero shows that public is kept as no bit at all,
    // and that nothing of private or admin lingers.
    EXPECT_EQ(config.flags.load(), 0u);
    config.database = config_component::database_maria;
    EXPECT_TRUE(config.is_maria());
}

} // namespace
} // namespace tav
