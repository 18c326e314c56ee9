// The server of server_fixture in admin mode with three joined users (the administrator
// first, then Al and Bo), a public channel with two rooms and a secret channel with one,
// and helpers that put stored files and file or folder rows into them.
#pragma once

#include "../server/text_fixture.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "db/sql_variant.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/room/room_file_notify.h"
#include "message/user/user_data.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tav::test {

class room_file_fixture : public text_fixture
{
public:
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        store = owner->get<content_store>();
        admin_id = join(admin, "Ada");
        a_id = join(a, "Al");
        b_id = join(b, "Bo");
        ASSERT_NO_FATAL_FAILURE(joins_written({&admin, &a, &b}));
        channel_id = insert("INSERT INTO channel(owner_id, created, name) VALUES(" + id(admin_id) + ", 1, 'c')");
        room_id = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(channel_id) + ", " +
                         id(admin_id) + ", 1, 'r')");
        other_room_id = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" + id(channel_id) +
                               ", " + id(admin_id) + ", 1, 'o')");
        secret_channel_id =
            insert("INSERT INTO channel(owner_id, created, name, secret) VALUES(" + id(admin_id) + ", 1, 's', 1)");
        secret_room_id = insert("INSERT INTO room(channel_id, owner_id, created, name) VALUES(" +
                                id(secret_channel_id) + ", " + id(admin_id) + ", 1, 's')");
        set_permissions(1, 0x8 | 0x10);
    }

    std::uint64_t join(text_client& client, const std::string& name)
    {
        client.connect(port);
        EXPECT_EQ(client.handshake(), 0);
        server_join_request request;
        request.id = 1;
        request.name = name;
        const auto joined = client.ask<server_join_response>(request);
        EXPECT_TRUE(joined && joined->user);
        return joined && joined->user ? joined->user->id : 0;
    }

    static std::string id(std::uint64_t value) { return std::to_string(value); }

    static void run(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
    }

    // Runs an INSERT and answers the new row's id (read on the same connection).
    static std::uint64_t insert(const std::string& sql)
    {
        sql_connection_proxy lease;
        lease->execute(sql);
        const auto query = sql_create_query(lease.get());
        return query->next_sql("SELECT last_insert_rowid()") ? query->column(0)->get_uint64() : 0;
    }

    // Column 0 of every row, as text ("" for NULL).
    static std::vector<std::string> column(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        std::vector<std::string> values;
        for (bool row = query->next_sql(sql); row; row = query->next())
            values.push_back(query->column(0)->is_null() ? std::string() : query->column(0)->get_string());
        return values;
    }

    static std::string value(const std::string& sql)
    {
        const auto values = column(sql);
        return values.empty() ? "<no row>" : values.front();
    }

    // The role's permission bits; role 1 stands in for every user without a role.
    static void set_permissions(std::uint64_t role_id, std::uint64_t permissions)
    {
        if (value("SELECT COUNT(*) FROM role WHERE id = " + id(role_id)) == "0")
            run("INSERT INTO role(id, created, name, permissions, visible) VALUES(" + id(role_id) + ", 1, 'r" +
                id(role_id) + "', 0, 1)");
        run("UPDATE role SET permissions = " + id(permissions) + " WHERE id = " + id(role_id));
    }

    // The user holds this role and no other.
    static void only_role(std::uint64_t user_id, std::uint64_t role_id)
    {
        run("DELETE FROM user_role WHERE user_id = " + id(user_id));
        run("INSERT INTO user_role(role_id, user_id, created) VALUES(" + id(role_id) + ", " + id(user_id) + ", 1)");
    }

    // The bytes stored under their own digest, as an upload leaves them.
    std::string store_bytes(const std::string& content)
    {
        const std::string digest = sha512(content);
        file_write_claim claim;
        EXPECT_EQ(store->store_whole(content, digest, claim), data_status::none);
        return digest;
    }

    // A room file row naming the digest (NULL for an empty one).
    static std::uint64_t add_file(std::uint64_t room, const std::string& digest, const std::string& name,
                                  std::uint64_t owner, std::uint64_t folder = 0, std::uint64_t size = 0)
    {
        sql_connection_proxy lease;
        sql_column_values columns = {{room, "room_id"}, {std::uint64_t{1}, "created"}, {name, "name"},
                                     {owner, "owner_id"}, {size, "size"}};
        if (!digest.empty())
            columns.push_back({sql_variant(digest, true), "hash"});
        if (folder != 0)
            columns.push_back({folder, "folder_id"});
        return sql_insert(lease.get(), "room_file", columns);
    }

    static std::uint64_t add_folder(std::uint64_t room, const std::string& name, std::uint64_t owner,
                                    std::uint64_t parent = 0)
    {
        sql_connection_proxy lease;
        sql_column_values columns = {{room, "room_id"}, {std::uint64_t{1}, "created"}, {name, "name"},
                                     {owner, "owner_id"}};
        if (parent != 0)
            columns.push_back({parent, "folder_id"});
        return sql_insert(lease.get(), "room_folder", columns);
    }

    // The room file notifies Bo's devices hold, as "add 7", "edit 7" or "remove 7" (a ping
    // answers every notify held).
    std::vector<std::string> file_notifies()
    {
        std::vector<std::string> seen;
        const auto pinged = b.ping();
        if (!pinged)
            return seen;
        for (const auto& message : pinged->messages) {
            const auto notify = std::dynamic_pointer_cast<room_file_notify>(message);
            if (!notify)
                continue;
            const char* kind = notify->is_type(data_type::add_file)      ? "add "
                               : notify->is_type(data_type::edit_file)   ? "edit "
                               : notify->is_type(data_type::remove_file) ? "remove "
                                                                         : "other ";
            seen.push_back(kind + id(notify->file_id));
        }
        return seen;
    }

    std::size_t told(const std::string& line)
    {
        const auto seen = file_notifies();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), line));
    }

    // Waits (bounded) until Bo has been told the line.
    bool eventually_told(const std::string& line)
    {
        return eventually([&] { return told(line) > 0; });
    }

    text_client admin;
    text_client b;
    std::uint64_t admin_id = 0;
    std::uint64_t a_id = 0;
    std::uint64_t b_id = 0;
    std::uint64_t channel_id = 0;
    std::uint64_t room_id = 0;
    std::uint64_t other_room_id = 0;
    std::uint64_t secret_channel_id = 0;
    std::uint64_t secret_room_id = 0;
};

} // namespace tav::test
