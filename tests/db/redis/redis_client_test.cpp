/*
 * Tests the Redis client from its settings up to its transactions. The first tests need no server:
 * they check how port and timeout texts are parsed, how a pool takes its defaults from environment
 * variables, and how exceptions format their text. The others lease connections from the
 * process-wide pool through a proxy, send commands on the leased connection, and follow what
 * errors do to the connection and to the pool when the lease ends. They share that pool with the
 * fixture, so a test that reconfigures it relies on TearDown to put the real settings back before
 * the keys are removed.
 */
#include "db/redis/redis_connection.h"
#include "db/redis/redis_exception.h"
#include "db/redis/redis_transaction.h"
#include "db/closed_port.h"
#include "db/redis/redis_test_server.h"

#include <hiredis/hiredis.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tav {
namespace {

long long ttl(redis_command& command, const std::string& key)
{
    // Goes to hiredis directly on the command's own context. %b takes a pointer and a length, so
    // spaces in the key do not split it. -100 stands for no reply, apart from Redis's own -1 for a
    // key without expiry and -2 for a missing key.
    auto* reply = static_cast<redisReply*>(redisCommand(command.context(), "TTL %b", key.data(), key.size()));
    const auto value = reply ? reply->integer : -100;
    freeReplyObject(reply);
    return value;
}

// Clears the listed variables for the length of a scope and puts them back at its end, even if an
// assertion leaves the test early. Saved values are matched to names by position, so both loops
// have to run in the same order.
class environment_guard
{
public:
    environment_guard()
    {
        for (const char* name : names)
        {
            const char* value = std::getenv(name);
            // An empty optional records a variable that was not set, so the destructor can unset
            // it again instead of leaving it as an empty string.
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~environment_guard()
    {
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (saved_[i])
                ::setenv(names[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(names[i]);
    }

    static constexpr const char* names[] = {"REDIS_HOST", "REDIS_PASSWORD", "REDIS_PORT", "REDIS_TIMEOUT_SECONDS"};

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(redis_settings_test, port_and_timeout_are_checked_not_wrapped)
{
    // An empty optional means the parser must throw. The same text can be a bad port and a good
    // timeout: 65536 is one past the largest port, and cut to 16 bits it would turn into 0, but it
    // is a valid number of seconds. 2147483648 is one more than a 32-bit int holds, so both refuse
    // it.
    struct row { const char* text; std::optional<int> port; std::optional<int> timeout; };
    const row rows[] = {
        {"6380", 6380, 6380},
        {" 6380 ", 6380, 6380},
        {"+1", 1, 1},
        {"65535", 65535, 65535},
        {"65536", std::nullopt, 65536},
        {"99999", std::nullopt, 99999},
        {"0", std::nullopt, std::nullopt},
        {"-1", std::nullopt, std::nullopt},
        {"6380x", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"2147483648", std::nullopt, std::nullopt},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.text);
        if (r.port)
            EXPECT_EQ(redis_parse_port("REDIS_PORT", r.text), *r.port);
        else
            EXPECT_THROW(redis_parse_port("REDIS_PORT", r.text), redis_exception);
        if (r.timeout)
            EXPECT_EQ(redis_parse_timeout("REDIS_TIMEOUT_SECONDS", r.text), *r.timeout);
        else
            EXPECT_THROW(redis_parse_timeout("REDIS_TIMEOUT_SECONDS", r.text), redis_exception);
    }
}

TEST(redis_settings_test, pool_reads_the_environment_and_names_a_bad_variable)
{
    // Must come before the first pool is built, since the constructor reads the environment and
    // the defaults below hold only while the variables are unset.
    environment_guard guard;
    {
        redis_connection_pool pool;
        EXPECT_EQ(pool.host(), "");
        EXPECT_EQ(pool.port(), 6379);
        EXPECT_EQ(pool.timeout(), 1);
        EXPECT_TRUE(pool.empty());
    }

    ::setenv("REDIS_HOST", "cache.local", 1);
    ::setenv("REDIS_PORT", "6390", 1);
    ::setenv("REDIS_TIMEOUT_SECONDS", "3", 1);
    {
        redis_connection_pool pool;
        EXPECT_EQ(pool.host(), "cache.local");
        EXPECT_EQ(pool.port(), 6390);
        EXPECT_EQ(pool.timeout(), 3);
    }

    ::setenv("REDIS_PORT", "99999", 1);
    try
    {
        redis_connection_pool pool;
        FAIL() << "a port of 99999 was accepted";
    }
    catch (const redis_exception& e)
    {
        EXPECT_EQ(std::string(e.what()), "Invalid REDIS_PORT '99999': expected a port from 1 to 65535");
    }

    ::setenv("REDIS_PORT", "6390", 1);
    ::setenv("REDIS_TIMEOUT_SECONDS", "0", 1);
    EXPECT_THROW(redis_connection_pool(), redis_exception);
    EXPECT_THROW(redis_connection_pool("h", "", 6379, 0), redis_exception);
}

TEST(redis_exception_test, forms_and_stream_output)
{
    // Text alone gets the "redis: " prefix and code 0; a code with text keeps the text as given,
    // so server messages stay verbatim. In a stream a code comes before its text, and a code
    // without text prints as the bare number.
    EXPECT_STREQ(redis_exception(std::string_view("Null redisReply")).what(), "redis: Null redisReply");
    EXPECT_EQ(redis_exception(std::string_view("x")).code(), 0);
    const redis_exception server(6, "ERR wrong number of arguments");
    EXPECT_STREQ(server.what(), "ERR wrong number of arguments");
    std::ostringstream out;
    out << server << '|' << redis_exception(7);
    EXPECT_EQ(out.str(), "6 ERR wrong number of arguments|7");
    EXPECT_FALSE(redis_exception(0).has_code());
}

using redis_client_test = test::redis_test;

TEST_F(redis_client_test, values_travel_whole_and_binary_safe)
{
    redis_connection_proxy proxy;
    redis_command command(proxy.connection());

    const auto plain = key("a key with spaces");
    // The length is given because construction from a plain literal would stop at the zero byte: 5
    // characters, the zero, then 22 more make 28.
    const std::string value("bytes\0with zero % and spaces", 28);
    command.set(plain, value, 60);
    EXPECT_EQ(command.get(plain), value);
    EXPECT_TRUE(command.exists(plain));
    EXPECT_GT(ttl(command, plain), 0);
    EXPECT_LE(ttl(command, plain), 60);
    command.expire(plain, 500);
    EXPECT_GT(ttl(command, plain), 60);
    command.del(plain);
    EXPECT_FALSE(command.exists(plain));
    EXPECT_EQ(command.get(plain), "");

    // Values never become extra arguments: a space or an injected field stays inside one value.
    const auto list = key("list");
    const std::vector<std::string> values{"one two", "50%", "x\r\nDEL y"};
    command.rpush(list, values, 60);
    EXPECT_EQ(command.lrange(list), values);
    EXPECT_EQ(command.get(list), "") << "get on a list is empty, not an error";

    const auto hash = key("hash");
    const std::unordered_map<std::string, std::string> fields{{"name", "a b c"}, {"other field", "%s%d"}};
    command.hset(hash, fields, 60);
    EXPECT_EQ(command.hgetall(hash), fields);

    // Empty lists and maps send nothing, not even EXPIRE.
    command.rpush(key("empty list"), {}, 60);
    command.hset(key("empty hash"), {}, 60);
    EXPECT_FALSE(command.exists(key("empty list")));
    EXPECT_FALSE(command.exists(key("empty hash")));

    // Only the list and the hash are left under this prefix: the plain key was deleted and the
    // empty ones were never created. Escaping makes the prefix match literally, so the final * is
    // the only wildcard.
    const auto found = command.scan(redis_escape_pattern(prefix) + "*");
    EXPECT_EQ(found.size(), 2u);
    EXPECT_NE(std::find(found.begin(), found.end(), list), found.end());
}

TEST_F(redis_client_test, error_replies_carry_the_server_text_and_leave_the_connection_in_step)
{
    redis_connection_proxy proxy;
    redis_command command(proxy.connection());

    try
    {
        command.execute("NOSUCHCOMMAND a");
        FAIL() << "no error reply";
    }
    catch (const redis_exception& e)
    {
        // 6 is hiredis's REDIS_REPLY_ERROR, the type of the reply. The rfind with position 0 tests
        // for a prefix, leaving the rest of the server's wording open.
        EXPECT_EQ(e.code(), 6);
        EXPECT_EQ(std::string(e.what()).rfind("ERR unknown command", 0), 0u) << e.what();
    }

    // RPUSH on a string fails in the first reply of a pipelined pair; the EXPIRE reply must
    // not be left behind for the next command to read.
    const auto text = key("text");
    command.set(text, "v", 60);
    try
    {
        command.rpush(text, {"x"}, 60);
        FAIL() << "no WRONGTYPE error";
    }
    catch (const redis_exception& e)
    {
        EXPECT_EQ(e.code(), 6);
        EXPECT_EQ(std::string(e.what()).rfind("WRONGTYPE", 0), 0u) << e.what();
    }
    // A missing key shows up a leftover reply: EXPIRE on the existing text key answers 1, and
    // exists would read that as true.
    EXPECT_FALSE(command.exists(key("missing")));
    EXPECT_EQ(command.get(text), "v");
    EXPECT_FALSE(proxy->has_error());
}

TEST_F(redis_client_test, leases_reuse_idle_connections_and_drop_failed_ones)
{
    auto& pool = redis_get_pool();
    redis_connection* first = nullptr;
    {
        redis_connection_proxy a;
        redis_connection_proxy b;
        // `b` is destroyed before `a`, in reverse order of declaration, so this connection is the
        // last one returned and the next to be leased.
        first = a.get();
        EXPECT_NE(a.get(), b.get());
        EXPECT_TRUE(pool.empty());
    }
    EXPECT_EQ(pool.size(), 2u);
    {
        redis_connection_proxy again;
        EXPECT_EQ(again.get(), first) << "the connection returned last is reused first";
        EXPECT_EQ(pool.size(), 1u);

        // The connection breaks while leased: commands fail, and it never returns to the pool.
        // The server drops the connection while it is leased.
        auto* id = static_cast<redisReply*>(redisCommand(again->context(), "CLIENT ID"));
        ASSERT_TRUE(id);
        const auto client = std::to_string(id->integer);
        freeReplyObject(id);
        redis_connection_proxy other;
        // `other` took the remaining idle connection, and the kill has to come from there so that
        // `again` learns of it only when it next sends a command.
        redis_command(other.connection()).execute("CLIENT KILL ID " + client);
        redis_command command(again.connection());
        try
        {
            command.exists(key("k"));
            FAIL() << "a broken connection answered";
        }
        catch (const redis_exception& e)
        {
            EXPECT_STREQ(e.what(), "redis: Null redisReply");
        }
        // get answers a dead connection with an empty string where exists throws, so an empty
        // result alone does not prove that the key is missing.
        EXPECT_EQ(command.get(key("k")), "");
        EXPECT_TRUE(again->has_error());
    }
    EXPECT_EQ(pool.size(), 1u) << "only the helper lease came back";
}

TEST_F(redis_client_test, refused_leases_leave_the_pool_unchanged)
{
    auto& pool = redis_get_pool();

    pool.configure(settings.host, "wrong password", settings.port, 5);
    try
    {
        redis_connection_proxy proxy;
        FAIL() << "a wrong password was accepted";
    }
    catch (const redis_exception& e)
    {
        EXPECT_EQ(e.code(), 6);
        EXPECT_NE(std::string(e.what()).find("WRONGPASS"), std::string::npos) << e.what();
    }

    // Without a password no AUTH is sent: the lease succeeds and this server refuses the command.
    pool.configure(settings.host, "", settings.port, 5);
    {
        redis_connection_proxy proxy;
        redis_command command(proxy.connection());
        try
        {
            command.exists(key("k"));
            FAIL() << "the server answered without AUTH";
        }
        catch (const redis_exception& e)
        {
            EXPECT_EQ(std::string(e.what()).rfind("NOAUTH", 0), 0u) << e.what();
        }
    }
    // The NOAUTH lease ended normally and its connection went back to the pool. Clearing it makes
    // the next lease dial the closed port, and lets the final check for an empty pool hold.
    pool.clear();

    pool.configure(settings.host, settings.password, test::closed_port(), 5);
    try
    {
        redis_connection_proxy proxy;
        FAIL() << "a closed port was reached";
    }
    catch (const redis_exception& e)
    {
        EXPECT_NE(e.code(), 0);
        // Connection failures carry the "redis: " prefix, unlike the server's own error texts
        // above.
        EXPECT_EQ(std::string(e.what()), "redis: Connection refused");
    }
    EXPECT_TRUE(pool.empty());
}

TEST_F(redis_client_test, transactions_commit_discard_and_roll_back_when_left_open)
{
    redis_connection_proxy proxy;
    redis_command command(proxy.connection());
    const auto k = key("tx");
    {
        redis_transaction tx(proxy.connection());
        tx.begin();
        EXPECT_TRUE(tx.is_open());
        // The command object uses the same connection as the transaction, so this SET is queued
        // after MULTI and takes effect only at EXEC; sent on another lease it would apply at once.
        command.set(k, "committed", 60);
        tx.commit();
        EXPECT_FALSE(tx.is_open());
    }
    EXPECT_EQ(command.get(k), "committed");
    {
        redis_transaction tx(proxy.get());
        tx.begin();
        command.set(k, "discarded", 60);
        tx.rollback();
        EXPECT_FALSE(tx.is_open());
    }
    {
        redis_transaction tx(proxy.get());
        tx.begin();
        command.set(k, "left open", 60);
    }
    // Still the first value: the explicit rollback dropped one queued SET, and the destructor
    // dropped the other.
    EXPECT_EQ(command.get(k), "committed");

    redis_transaction tx(proxy.get());
    EXPECT_THROW(tx.commit(), redis_exception) << "EXEC without MULTI";
    EXPECT_FALSE(tx.is_open());
}

} // namespace
} // namespace tav
