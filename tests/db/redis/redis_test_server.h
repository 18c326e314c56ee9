// The Redis server that the test script starts, reached through the process-wide pool. Each
// test gets its own key prefix, so test programs running at once against the same server
// never touch each other's keys; the keys are removed afterwards.
#pragma once

#include "core/hex.h"
#include "crypto/random.h"
#include "db/redis/redis_command.h"
#include "db/redis/redis_connection_pool.h"
#include "db/redis/redis_connection_proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tav::test {

struct redis_settings
{
    std::string host;
    std::string password;
    std::uint16_t port = 0;
};

inline std::optional<redis_settings> redis_test_settings()
{
    const char* host = std::getenv("TAV_TEST_REDIS_HOST");
    const char* port = std::getenv("TAV_TEST_REDIS_PORT");
    const char* password = std::getenv("TAV_TEST_REDIS_PASSWORD");
    if (!host || !port)
        return std::nullopt;
    return redis_settings{host, password ? password : "", redis_parse_port("TAV_TEST_REDIS_PORT", port)};
}

class redis_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto settings = redis_test_settings();
        if (!settings)
            GTEST_SKIP() << "no Redis server: TAV_TEST_REDIS_HOST and TAV_TEST_REDIS_PORT are not set";
        this->settings = *settings;
        redis_get_pool().clear();
        redis_get_pool().configure(settings->host, settings->password, settings->port, 5);
        prefix = "tav-test:" + to_hex(random_bytes(8)) + ":";
    }

    void TearDown() override
    {
        if (prefix.empty())
            return;
        redis_get_pool().configure(settings.host, settings.password, settings.port, 5);
        {
            redis_connection_proxy proxy;
            redis_command command(proxy.connection());
            for (const auto& key : command.scan(redis_escape_pattern(prefix) + "*"))
                command.del(key);
        }
        redis_get_pool().clear();
    }

    std::string key(std::string_view name) const { return prefix + std::string(name); }

    redis_settings settings;
    std::string prefix;
};

} // namespace tav::test
