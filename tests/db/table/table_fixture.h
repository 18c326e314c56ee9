// A server database as start-up makes it (sql_util_component on a fresh file in a temporary
// folder), with a small world of users, roles and channels, and one lease held for the test.
// The process-wide pool and owner entity are reset afterwards.
#pragma once

#include "core/context_component.h"
#include "core/global_entity.h"
#include "core/paths_component.h"
#include "core/shared_entity.h"
#include "core/temp_folder.h"
#include "db/sql_connection.h"
#include "db/sql_connection_pool.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/table/config_component.h"
#include "db/table/sql_util_component.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tav::test {

// Users: 1 alice, 2 Bob, 3 carol (inactive, no role), 4 bob (named like Bob but for case).
// Roles: the seeded 1 Default, 2 Admin, 3 User, and 4 Hidden (not visible, rank 2, only the
// secret-channel bit, owned by Bob). alice holds Admin and User, Bob holds Hidden, bob User.
// Channels: 1 public; 2 secret with member Bob; 3 secret linked to role User; 4 secret owned
// by Bob; 5 secret owned by carol. Bob muted channel 1; alice muted Bob.
inline constexpr const char* world_sql = R"sql(
INSERT INTO user(id, active, avatar, created, modified, dilithium_public_key, ed25519_public_key, hash, hash_base58,
    kyber_public_key, name, image_hash, image_height, image_size, image_width) VALUES
    (1, 1, 7, 1000, 5000, x'd1', x'e1', x'a1', 'Ha1', x'c1', 'alice', x'aa', 10, 20, 30),
    (2, 1, 0, 1001, NULL, x'd2', x'e2', x'a2', 'Ha2', x'c2', 'Bob', NULL, NULL, NULL, NULL),
    (3, 0, 0, 1002, NULL, x'd3', x'e3', x'a3', 'Ha3', x'c3', 'carol', NULL, NULL, NULL, NULL),
    (4, 1, 0, 1003, NULL, x'd4', x'e4', x'a4', 'Hb4', x'c4', 'bob', NULL, NULL, NULL, NULL);
INSERT INTO role(id, owner_id, color, created, name, permissions, rank, visible) VALUES (4, 2, 255, 1, 'Hidden', 128, 2, 0);
INSERT INTO user_role(user_id, role_id, created) VALUES (1, 2, 1), (1, 3, 1), (2, 4, 1), (4, 3, 1);
INSERT INTO channel(id, owner_id, created, name, secret) VALUES
    (1, 1, 1, 'Public', 0), (2, 1, 1, 'Members', 1), (3, 3, 1, 'Linked', 1), (4, 2, 1, 'Owned', 1), (5, 3, 1, 'Closed', 1);
INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, 2, 1);
INSERT INTO channel_role(channel_id, role_id, created) VALUES (3, 3, 1);
INSERT INTO user_channel_state(owner_id, channel_id, muted) VALUES (2, 1, 1);
INSERT INTO user_user_state(owner_id, user_id, muted) VALUES (1, 2, 1);
)sql";

class table_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        owner = std::make_shared<shared_entity>();
        config = owner->add<config_component>();
        paths = owner->add<paths_component>();
        paths->root = folder.path().string();
        owner->add<sql_util_component>()->init();
        global_entity = owner;
        lease = std::make_unique<sql_connection_proxy>();
        db = lease->get();
        db->execute(world_sql);
    }

    void TearDown() override
    {
        lease.reset();
        // What works on an event loop (a strand, a timer) goes before the loop, as in the
        // server's owner entity: the owner's components go now, the owner's loop once the
        // fixture's members holding anything of it are gone.
        loop_ = owner->get<context_component>();
        owner->clear();
        global_entity.reset();
        sql_set_pool(std::shared_ptr<sql_connection_pool>());
    }

    // Column 0 of the first row as text, "NULL" for NULL, "<none>" without a row.
    std::string value(const std::string& sql)
    {
        const auto query = sql_prepare_query(db, sql);
        query->run();
        if (!query->next())
            return "<none>";
        return query->is_null(0) ? "NULL" : query->get_string(0);
    }

    std::int64_t count(const std::string& table) { return std::stoll(value("SELECT COUNT(*) FROM " + table)); }

private:
    // First, so that it goes last.
    std::shared_ptr<context_component> loop_;

protected:
    temp_folder folder;
    std::shared_ptr<shared_entity> owner;
    std::shared_ptr<config_component> config;
    std::shared_ptr<paths_component> paths;
    std::unique_ptr<sql_connection_proxy> lease;
    sql_connection* db = nullptr;
};

} // namespace tav::test
