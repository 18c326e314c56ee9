// The settings component: its flag word, and the server key pairs that a fresh database gets,
// that later starts load unchanged, and that the console's key generation replaces.
#include "db/table/config_component.h"

#include "core/clock.h"
#include "core/exception.h"
#include "core/paths_component.h"
#include "core/security_exception.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "crypto/base58.h"
#include "crypto/dilithium_component.h"
#include "crypto/ed25519_component.h"
#include "crypto/hash_impl.h"
#include "crypto/kyber_component.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/table/sql_util_component.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace tav {
namespace {

TEST(config_component, starts_with_the_defaults_and_the_current_time)
{
    // Read before construction, so it is a lower bound for the time the constructor stores in
    // `started`.
    const auto before = static_cast<std::uint64_t>(system_milliseconds());
    config_component config;
    EXPECT_GE(config.started, before);
    EXPECT_EQ(config.port, 1337);
    EXPECT_EQ(config.database, config_component::database_none);
    EXPECT_FALSE(config.is_sqlite());
    EXPECT_TRUE(config.is_public());
    EXPECT_EQ(config.get_version(), program_version);
    EXPECT_EQ(config.get_hash(), "");
}

TEST(config_component, each_flag_changes_alone)
{
    config_component config;
    config.set_admin(true);
    config.set_private(true);
    EXPECT_TRUE(config.is_admin());
    EXPECT_TRUE(config.is_private());
    // Public and private are opposite readings of one flag. Making the server public clears the
    // private bit and leaves admin set, so clearing admin afterwards brings the whole word to 0.
    config.set_public(true);
    EXPECT_TRUE(config.is_public());
    EXPECT_TRUE(config.is_admin());
    config.set_admin(false);
    EXPECT_EQ(config.flags.load(), 0u);
    config.database = config_component::database_maria;
    EXPECT_TRUE(config.is_maria());
}

// One process start after another on the same database file: each start is a new owner
// entity with new, empty key components, as a restarted server has.
class config_init_test : public ::testing::Test
{
protected:
    // The components are held directly, so a test can compare what is in memory with what is in
    // the row.
    struct server
    {
        std::shared_ptr<shared_entity> owner;
        std::shared_ptr<config_component> config;
        std::shared_ptr<dilithium_component> dilithium;
        std::shared_ptr<ed25519_component> ed25519;
        std::shared_ptr<kyber_component> kyber;

        // The order, private before public and dilithium, ed25519, kyber, has to match the SQL in
        // `stored_keys`, since the two strings are compared whole.
        std::string keys() const
        {
            return dilithium->private_key() + dilithium->public_key() + std::string(ed25519->private_key()) +
                   std::string(ed25519->public_key()) + kyber->private_key() + kyber->public_key();
        }
    };

    // Runs before the fixture's members are destroyed, so the global pool is let go while `folder`
    // still exists.
    void TearDown() override { sql_set_pool(std::shared_ptr<sql_connection_pool>()); }

    // Opens the database like start-up; init of the config is left to the test.
    server open()
    {
        // The pool is global. Dropping it first keeps a second open in the same test from going on
        // with the previous server's pool.
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
        server s;
        s.owner = std::make_shared<shared_entity>();
        s.config = s.owner->add<config_component>();
        // Every open in a test uses the same folder, which is how a later start finds the row an
        // earlier one left.
        s.owner->add<paths_component>()->root = folder.path().string();
        s.dilithium = s.owner->add<dilithium_component>();
        s.ed25519 = s.owner->add<ed25519_component>();
        s.kyber = s.owner->add<kyber_component>();
        s.owner->add<sql_util_component>()->init();
        return s;
    }

    server start()
    {
        auto s = open();
        s.config->init();
        return s;
    }

    // Writes straight to the database, past any running `config_component`. A change made here
    // shows in the settings once another start has read the row.
    void run(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    std::string value(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), sql);
        query->run();
        if (!query->next())
            return "<none>";
        return query->is_null(0) ? "NULL" : query->get_string(0);
    }

    // The six key columns as stored.
    std::string stored_keys()
    {
        // In SQL, joining with a NULL gives NULL, so a single unset key column turns the whole
        // result into "NULL" and the comparison with `keys` fails.
        return value("SELECT dilithium_private_key || dilithium_public_key || ed25519_private_key || "
                     "ed25519_public_key || kyber_private_key || kyber_public_key FROM config");
    }

    // Works out the expected server hash independently of the config: SHA-512 over the three
    // public keys in this order, as 64 raw bytes. Another order would give another hash.
    static std::string server_hash(const server& s)
    {
        sha512_hash hash;
        hash.update(std::string_view(s.dilithium->public_key()));
        hash.update(s.ed25519->public_key());
        hash.update(std::string_view(s.kyber->public_key()));
        return hash.final();
    }

    test::temp_folder folder;
};

TEST_F(config_init_test, fresh_database_gets_new_pairs_that_the_next_start_loads_unchanged)
{
    const auto first = start();
    EXPECT_TRUE(first.dilithium->valid());
    EXPECT_TRUE(first.ed25519->valid());
    EXPECT_TRUE(first.kyber->valid());
    // Swapped halves would show here for dilithium and kyber, whose private and public keys differ
    // in length. Both ed25519 halves have 32 bytes, so only the comparison of contents below can
    // tell them apart.
    EXPECT_EQ(value("SELECT length(dilithium_private_key) || ',' || length(dilithium_public_key) || ',' || "
                    "length(ed25519_private_key) || ',' || length(ed25519_public_key) || ',' || "
                    "length(kyber_private_key) || ',' || length(kyber_public_key) FROM config"),
              "4864,2592,32,32,3168,1568");
    EXPECT_EQ(stored_keys(), first.keys());
    EXPECT_NE(value("SELECT modified FROM config"), "NULL");
    // The row's other fields as the schema made them: a private server with nothing set.
    EXPECT_EQ(first.config->id, 1u);
    EXPECT_NE(first.config->created, 0u);
    EXPECT_EQ(first.config->modified.load(), 0u) << "keeps the value read before the keys were written";
    EXPECT_TRUE(first.config->is_private());
    EXPECT_EQ(first.config->get_name(), "");
    EXPECT_EQ(first.config->get_image_hash(), "");
    EXPECT_EQ(first.config->get_hash_bytes(), server_hash(first));
    const auto text = first.config->get_hash();
    // With a first byte other than zero, the 64 bytes are a number of at least 2^504, just above
    // 58^86 (about 2^503.8), so base58 needs 87 or 88 digits. A leading zero byte is written as
    // '1' and may make the text shorter, hence the third alternative.
    EXPECT_TRUE(text.size() == 87 || text.size() == 88 || text.front() == '1') << text;
    EXPECT_EQ(base58_decode(text), server_hash(first));

    // Noted before the update below, which leaves `modified` alone, so a key write by the second
    // start would show as a different time.
    const auto modified = value("SELECT modified FROM config");
    run("UPDATE config SET name = 'Home', motd = 'hi', secret = 0, image_hash = x'0102', image_size = 7");
    const auto second = start();
    EXPECT_EQ(second.keys(), first.keys());
    EXPECT_EQ(second.config->get_hash(), first.config->get_hash());
    EXPECT_EQ(value("SELECT modified FROM config"), modified) << "nothing is written when every pair loads";
    EXPECT_EQ(second.config->get_name(), "Home");
    EXPECT_EQ(second.config->get_motd(), "hi");
    EXPECT_EQ(second.config->get_image_hash_bytes(), "\x01\x02");
    EXPECT_EQ(second.config->image_size.load(), 7u);
    EXPECT_TRUE(second.config->is_public());
}

TEST_F(config_init_test, a_missing_half_regenerates_only_its_pair_and_rewrites_all_six)
{
    const auto first = start();
    // Emptying one half makes the ed25519 pair incomplete. The private half that is still there is
    // not kept: the pair is made anew, while the other two load as they were. The 5 is a marker
    // that the rewrite must replace.
    run("UPDATE config SET ed25519_public_key = x'', modified = 5");
    const auto second = start();
    EXPECT_EQ(second.dilithium->private_key(), first.dilithium->private_key());
    EXPECT_EQ(second.kyber->public_key(), first.kyber->public_key());
    EXPECT_NE(second.ed25519->private_key(), first.ed25519->private_key());
    EXPECT_EQ(stored_keys(), second.keys());
    EXPECT_NE(value("SELECT modified FROM config"), "5");
    // The hash covers all three public keys, so one new pair is enough to change the server's
    // identity.
    EXPECT_NE(second.config->get_hash(), first.config->get_hash());
}

TEST_F(config_init_test, a_bad_row_stops_the_start)
{
    start();
    // A key of the wrong length, 3000 bytes instead of 3168, is treated differently from an empty
    // one: `init` throws and does not replace it with a new pair.
    run("UPDATE config SET kyber_private_key = zeroblob(3000)");
    // `open` instead of `start`, so that the expected exception can come only from the config's
    // own `init`.
    auto s = open();
    EXPECT_THROW(s.config->init(), security_exception);

    // Opening the database again does not bring the deleted row back, and `init` reports its
    // absence instead of inserting one.
    run("DELETE FROM config");
    s = open();
    try {
        s.config->init();
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid config table");
    }

    auto bare = std::make_shared<shared_entity>();
    EXPECT_THROW(bare->add<config_component>()->init(), exception) << "no key components";
}

TEST_F(config_init_test, generated_keys_replace_the_row_and_the_running_pairs)
{
    const auto s = start();
    // These are copies taken beforehand. `s` keeps pointing at the same components, whose contents
    // `generate_keys` replaces in place.
    const auto old_keys = s.keys();
    const auto old_hash = s.config->get_hash();
    s.config->generate_keys();
    EXPECT_NE(s.keys(), old_keys);
    EXPECT_EQ(stored_keys(), s.keys());
    EXPECT_NE(s.config->get_hash(), old_hash);
    EXPECT_EQ(s.config->get_hash_bytes(), server_hash(s));

    // A further start reads the keys from the database, so an equal hash shows that the new pairs
    // were stored and not just put in memory.
    const auto again = start();
    EXPECT_EQ(again.config->get_hash(), s.config->get_hash());
}

TEST_F(config_init_test, a_reader_under_the_key_hold_never_sees_keys_and_hash_apart)
{
    const auto s = start();
    std::atomic<bool> done{false};
    // A plain int is enough: only the reader thread changes it, and the main thread reads it after
    // `join`. `done` is used by both threads at once and has to be atomic.
    int mismatches = 0;
    std::thread reader([&] {
        while (!done.load()) {
            // The hold has to span both the hash and the three public keys read by `server_hash`.
            // Without it, `generate_keys` could swap the pairs between those reads and count as a
            // mismatch. It ends with each pass, which lets the generating thread in.
            const auto hold = s.config->read_keys();
            if (s.config->get_hash_bytes() != server_hash(s))
                ++mismatches;
        }
    });
    for (int i = 0; i < 3; ++i)
        s.config->generate_keys();
    done = true;
    reader.join();
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace tav
