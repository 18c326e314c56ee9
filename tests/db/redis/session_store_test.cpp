/*
 * Checks how a session row becomes MessagePack bytes and back, and how rows live in a Redis server
 * under a key prefix. The pack tests need no server: they compare exact bytes, send values through
 * session_store_pack and session_store_unpack, and hand malformed input to the reader. The fixture
 * tests point the store at the fixture's prefix, work through the session_store functions, and
 * lease raw connections to inspect or disturb what was stored. The last test reconfigures the
 * shared connection pool so that every login fails.
 */
#include "db/redis/redis_connection.h"
#include "db/redis/redis_exception.h"
#include "db/redis/session_row.h"
#include "db/redis/session_store.h"
#include "db/redis/redis_test_server.h"

#include <hiredis/hiredis.h>

#include <gtest/gtest.h>

#include <net/if.h>

namespace tav {
namespace {

// Appends value by value, so zero bytes are kept; a C string literal handed to std::string would
// end at the first one.
std::string bytes(std::initializer_list<unsigned> values)
{
    std::string out;
    for (const auto v : values)
        out += static_cast<char>(v);
    return out;
}

// Only text1 and text5 are filled, so a test can also see that a text left alone, such as text2,
// reads back empty.
session_row make_row(std::string key, std::uint64_t id)
{
    session_row row;
    row.key = std::move(key);
    row.id = id;
    row.port = 443;
    row.address = boost::asio::ip::make_address("192.168.7.9");
    row.text1 = "one";
    row.text5 = "five";
    return row;
}

TEST(session_store_pack_test, stores_the_exact_shortest_bytes)
{
    session_row row;
    row.id = 5;
    row.port = 80;
    row.address = boost::asio::ip::make_address("10.0.0.1");
    // Eight objects follow each other with no array header: 5 and 80 are below 128 and are their
    // own byte, 0xa8 is 0xa0 plus the 8 characters of the address, and each of the five empty
    // texts is a lone 0xa0.
    EXPECT_EQ(session_store_pack(row), bytes({0x05, 0x50, 0xa8}) + "10.0.0.1" + std::string(5, '\xa0'));

    struct number { std::uint64_t value; std::string head; };
    // 127 is the largest value that is its own byte; each later one is the smallest to need the
    // next wider form, with its bytes in big-endian order, so 256 is 0xcd 01 00.
    const number numbers[] = {
        {127, bytes({0x7f})},
        {128, bytes({0xcc, 0x80})},
        {256, bytes({0xcd, 0x01, 0x00})},
        {65536, bytes({0xce, 0x00, 0x01, 0x00, 0x00})},
        {1ull << 32, bytes({0xcf, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00})},
    };
    for (const auto& n : numbers)
    {
        SCOPED_TRACE(n.value);
        row.id = n.value;
        EXPECT_EQ(session_store_pack(row).substr(0, n.head.size()), n.head);
        EXPECT_EQ(session_store_unpack("k", session_store_pack(row))->id, n.value);
    }

    struct text { std::size_t size; std::string head; };
    // 31 is the longest text whose length fits in the header byte (0xa0 + 31 = 0xbf); from 32 on
    // the length follows in one, two or four bytes.
    const text texts[] = {
        {31, bytes({0xbf})},
        {32, bytes({0xd9, 0x20})},
        {256, bytes({0xda, 0x01, 0x00})},
        {65536, bytes({0xdb, 0x00, 0x01, 0x00, 0x00})},
    };
    row.id = 0;
    for (const auto& t : texts)
    {
        SCOPED_TRACE(t.size);
        row.text5.assign(t.size, 'x');
        const auto packed = session_store_pack(row);
        // text5 is packed last, so its header is found by counting back from the end: first over
        // the text itself, then over the header's own length.
        EXPECT_EQ(packed.substr(packed.size() - t.size - t.head.size(), t.head.size()), t.head);
        EXPECT_EQ(session_store_unpack("k", packed)->text5, row.text5);
    }
}

TEST(session_store_pack_test, round_trips_a_scoped_ipv6_address)
{
    session_row row;
    row.key = "k";
    // The scope id is the index of the interface named lo, so this test needs a machine that has
    // one. The packed text carries the interface's name, not its number.
    row.address = boost::asio::ip::address_v6(boost::asio::ip::make_address_v6("fe80::1").to_bytes(), if_nametoindex("lo"));
    const auto packed = session_store_pack(row);
    EXPECT_NE(packed.find("fe80::1%lo"), std::string::npos);
    const auto read = session_store_unpack("k", packed);
    EXPECT_EQ(read->address, row.address);
    EXPECT_EQ(read->address.to_v6().scope_id(), if_nametoindex("lo"));
    EXPECT_EQ(read->key, "k");
}

TEST(session_store_pack_test, refuses_values_that_are_no_row)
{
    session_row row;
    const auto good = session_store_pack(row);
    struct bad { const char* name; std::string value; const char* what; };
    const bad rows[] = {
        {"five objects", good.substr(0, 3 + 7 + 2), "insufficient bytes"},
        {"empty", "", "insufficient bytes"},
        {"reserved byte", bytes({0xc1}), "parse error"},
        {"id of 2^63", bytes({0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}) + good.substr(1), "std::bad_cast"},
        {"port above 65535", bytes({0x00, 0xce, 0x00, 0x01, 0x00, 0x00}) + good.substr(2), "std::bad_cast"},
        {"text where the id goes", bytes({0xa1, 'x'}) + good.substr(1), "std::bad_cast"},
        {"not an address", bytes({0x00, 0x00, 0xa4}) + "nope" + std::string(5, '\xa0'), nullptr},
        // A header claiming four billion elements must not make the reader allocate for them.
        {"huge array", bytes({0xdd, 0xff, 0xff, 0xff, 0xff}), "array size overflow"},
        {"huge map", bytes({0xdf, 0xff, 0xff, 0xff, 0xff}), "map size overflow"},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE(r.name);
        try
        {
            session_store_unpack("k", r.value);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::exception& e)
        {
            // A null text means that any exception will do, whatever its message.
            if (r.what)
            {
                EXPECT_STREQ(e.what(), r.what);
            }
        }
    }

    // A negative id is taken as its bit pattern; bytes after the eighth object are ignored.
    const auto read = session_store_unpack("k", bytes({0xff}) + good.substr(1) + "trailing");
    // 0xff is the one-byte form of -1, whose 64 bits are all set. The same reader refuses 2^63
    // when it comes as an unsigned number, as the table above shows.
    EXPECT_EQ(read->id, ~0ull);
}

class session_store_test : public test::redis_test
{
protected:
    // The prefix is read only after the base SetUp has run; an empty one leaves the store's own
    // prefix as it is.
    void SetUp() override
    {
        test::redis_test::SetUp();
        if (!prefix.empty())
            session_store_set_prefix(prefix);
    }

    // Gives the seconds left. Redis itself answers -1 for a key without expiry and -2 for a
    // missing key, so -100 marks the case where no reply came at all.
    long long ttl(const std::string& row_key)
    {
        redis_connection_proxy proxy;
        const auto name = prefix + row_key;
        auto* reply = static_cast<redisReply*>(redisCommand(proxy->context(), "TTL %b", name.data(), name.size()));
        const auto value = reply ? reply->integer : -100;
        freeReplyObject(reply);
        return value;
    }
};

TEST_F(session_store_test, rows_are_stored_read_refreshed_and_removed)
{
    const auto row = make_row("device 1", 77);
    session_store_set(row);

    const auto read = session_store_get("device 1");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->key, "device 1");
    EXPECT_EQ(read->id, 77u);
    EXPECT_EQ(read->port, 443);
    EXPECT_EQ(read->address.to_string(), "192.168.7.9");
    EXPECT_EQ(read->text1, "one");
    EXPECT_EQ(read->text2, "");
    EXPECT_EQ(read->text5, "five");
    EXPECT_TRUE(session_store_exists("device 1"));

    // The row expires 900 seconds after it was stored or refreshed.
    EXPECT_GT(ttl("device 1"), 890);
    EXPECT_LE(ttl("device 1"), 900);
    {
        // Cutting the expiry to 10 seconds makes the refresh below visible; without it the value
        // would be near 900 whether or not session_store_expire did anything.
        redis_connection_proxy proxy;
        redis_command(proxy.connection()).expire(prefix + "device 1", 10);
    }
    EXPECT_LE(ttl("device 1"), 10);
    session_store_expire("device 1");
    EXPECT_GT(ttl("device 1"), 890);

    session_store_remove("device 1");
    EXPECT_FALSE(session_store_exists("device 1"));
    EXPECT_FALSE(session_store_get("device 1"));
    EXPECT_FALSE(session_store_get(""));

    // A row with an id the reader refuses is written, but reads back as nothing.
    session_store_set(make_row("big", 1ull << 63));
    EXPECT_FALSE(session_store_get("big"));
}

TEST_F(session_store_test, listing_and_flushing_keep_to_the_store_prefix)
{
    session_store_set(make_row("a", 1));
    session_store_set(make_row("b", 2));
    // Shares all but the last character of the prefix, so a listing or flush that matched too
    // loosely would catch it.
    const auto outside = prefix.substr(0, prefix.size() - 1) + "-other";
    // Lies under the prefix but holds plain ASCII, which MessagePack reads as small integers, so
    // no text stands where the address belongs.
    const auto junk = prefix + "junk";
    {
        redis_connection_proxy proxy;
        redis_command command(proxy.connection());
        command.set(outside, "not mine", 60);
        command.set(junk, "not a row", 60);
    }

    auto rows = session_store_get_all();
    ASSERT_EQ(rows.size(), 3u);
    std::vector<std::uint64_t> ids;
    for (const auto& row : rows)
        if (row)
            ids.push_back(row->id);
    // Redis lists keys in no fixed order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2})) << "the junk value gives an empty entry";

    session_store_flush();
    EXPECT_TRUE(session_store_get_all().empty());
    redis_connection_proxy proxy;
    redis_command command(proxy.connection());
    EXPECT_EQ(command.get(outside), "not mine");
    // The flush leaves this key alone, so the test has to delete it itself.
    command.del(outside);
}

TEST_F(session_store_test, an_unreachable_server_raises_instead_of_answering)
{
    redis_get_pool().configure(settings.host, "wrong password", settings.port, 5);
    EXPECT_THROW(session_store_exists("a"), redis_exception);
    EXPECT_THROW(session_store_set(make_row("a", 1)), redis_exception);
    EXPECT_THROW(session_store_get("a"), redis_exception);
    // Unlike the calls for a single row, listing does not throw here: it gives the same empty list
    // as a store without rows.
    EXPECT_TRUE(session_store_get_all().empty());
}

} // namespace
} // namespace tav
