// Direct texts end to end: the in-process server in admin mode (Ada, the first to join, is
// the administrator), Bob and Cy as ordinary users whose role 1 may send direct texts, each
// on the project's own client over real SQLite files. The devices collect their notifies
// with the TCP ping.
#pragma once

#include "../server/text_fixture.h"

#include "core/eventually.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/data_notify.h"
#include "message/mention_data.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_data.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_text_notify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tav::test {

// Column 0 of the first row of a test's own query, as text ("NULL" for NULL, "<no row>").
inline std::string one_value(const std::string& sql)
{
    sql_connection_proxy lease;
    const auto query = sql_create_query(lease.get());
    if (!query->next_sql(sql))
        return "<no row>";
    return query->column(0)->is_null() ? "NULL" : query->column(0)->get_string();
}

inline void run_sql(const std::string& sql)
{
    sql_connection_proxy lease;
    lease->execute(sql);
}

inline std::string id_text(std::uint64_t id)
{
    return std::to_string(id);
}

inline std::shared_ptr<user_add_text_file_request> direct_file(std::string_view content)
{
    auto header = std::make_shared<user_add_text_file_request>();
    header->id = 1;
    header->user_id = 1;
    header->hash = sha512(content);
    header->name = "a.bin";
    header->size = content.size();
    header->upload_size = content.size();
    return header;
}

class direct_text_fixture : public server_fixture
{
public:
    struct joined
    {
        std::uint64_t id = 0;
        std::string hash;
    };

    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        ada = join(ada_client, "Ada");
        bob = join(bob_client, "Bob");
        cy = join(cy_client, "Cy");
        ASSERT_NO_FATAL_FAILURE(joins_written({&ada_client, &bob_client, &cy_client}));
        set_role(0x4, 0, 0, 0);
    }

    joined join(text_client& client, const std::string& name)
    {
        client.connect(port);
        EXPECT_EQ(client.handshake(), 0);
        server_join_request request;
        request.id = 1;
        request.name = name;
        const auto answer = client.ask<server_join_response>(request);
        EXPECT_TRUE(answer && answer->user);
        return answer && answer->user ? joined{answer->user->id, answer->user->hash} : joined{};
    }

    // Role 1, which stands in for a user without roles: its permissions and limits.
    void set_role(std::uint64_t permissions, std::uint64_t message_size, std::uint64_t attachments,
                  std::uint64_t private_attachment_size)
    {
        run_sql("UPDATE role SET permissions = " + id_text(permissions) + ", message_size = " +
                id_text(message_size) + ", attachments = " + id_text(attachments) +
                ", private_attachment_size = " + id_text(private_attachment_size) + " WHERE id = 1");
    }

    // A text to `to`, by id, with a fresh timestamp unless given.
    std::shared_ptr<user_add_text_request> text_to(const joined& to, std::string text = "hello",
                                                   std::uint64_t timestamp = 0)
    {
        auto request = std::make_shared<user_add_text_request>();
        request->id = 1;
        request->user_id = to.id;
        request->timestamp = timestamp != 0 ? timestamp : ++next_timestamp;
        request->text = std::move(text);
        return request;
    }

    // The sender's copy id, or 0; the status into `status` when asked.
    std::uint64_t post(text_client& client, const std::shared_ptr<user_add_text_request>& request,
                       std::uint8_t* status = nullptr)
    {
        const auto answer = client.ask<user_add_text_response>(*request);
        EXPECT_TRUE(answer);
        if (status)
            *status = answer ? code(answer->status) : 255;
        return answer ? answer->text_id : 0;
    }

    // The partner of a copy (its text_id column).
    static std::uint64_t partner_of(std::uint64_t id)
    {
        const auto value = one_value("SELECT text_id FROM user_text WHERE id = " + id_text(id));
        return value == "NULL" || value == "<no row>" ? 0 : std::stoull(value);
    }

    static std::uint64_t count_of(const std::string& table, const std::string& where = "1")
    {
        return std::stoull(one_value("SELECT COUNT(*) FROM " + table + " WHERE " + where));
    }

    // The direct-text notifies the device heard since the last call, as "type text_id by actor
    // about user" (text id 0 for a whole conversation), waiting until there are at least
    // `expected`.
    std::vector<std::string> news(text_client& device, std::size_t expected)
    {
        auto& mark = marks[&device];
        std::vector<std::string> all;
        eventually([&] {
            all.clear();
            if (const auto pinged = device.ping()) {
                for (const auto& message : pinged->messages) {
                    const auto notify = std::dynamic_pointer_cast<user_notify>(message);
                    if (!notify || !about_texts(notify->type))
                        continue;
                    const auto text = std::dynamic_pointer_cast<user_text_notify>(message);
                    all.push_back(std::to_string(notify->type) + " " + id_text(text ? text->text_id : 0) + " by " +
                                  id_text(notify->data_notify::user_id) + " about " +
                                  id_text(notify->user_notify::user_id));
                }
            }
            return all.size() >= mark + expected;
        });
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())),
                                       all.end());
        mark = all.size();
        return fresh;
    }

    static bool about_texts(std::uint16_t type)
    {
        for (const auto text_type : {data_type::add_text, data_type::edit_text, data_type::remove_text,
                                     data_type::remove_texts})
            if (type == code(text_type))
                return true;
        return false;
    }

    static std::string line(data_type type, std::uint64_t text_id, const joined& by, const joined& about)
    {
        return std::to_string(code(type)) + " " + id_text(text_id) + " by " + id_text(by.id) + " about " +
               id_text(about.id);
    }

    std::string obj_path(std::string_view content) const
    {
        return folder.path().string() + "/obj/" + base58_encode(sha512(content));
    }

    text_client ada_client, bob_client, cy_client;
    joined ada, bob, cy;
    std::map<const text_client*, std::size_t> marks;
    std::uint64_t next_timestamp = 1'000;
};

} // namespace tav::test
