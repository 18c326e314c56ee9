// The server of text_fixture with three users and three rooms: rooms 1 and 3 of a public
// channel, which every user may see, and room 2 of a secret channel that only the first
// user belongs to. Role 1, which stands in for users without roles, holds the permissions
// and limits a test sets. Clients post room texts, upload attachments and read what the
// room's audience hears.
#pragma once

#include "../server/text_fixture.h"

#include "command/room/room_text_push.h"
#include "db/sql_connection.h"
#include "db/sql_write.h"
#include "db/table/table_statement.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "server/user_map_component.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tav::test {

inline std::shared_ptr<room_add_text_request> room_text(std::uint64_t room_id, std::string text = "hello",
                                                        std::uint32_t files = 0, std::uint64_t timestamp = 0)
{
    static std::uint64_t next_timestamp = 10'000;
    auto request = std::make_shared<room_add_text_request>();
    request->id = 1;
    request->channel_id = room_id == 2 ? 2 : 1;
    request->room_id = room_id;
    request->timestamp = timestamp != 0 ? timestamp : ++next_timestamp;
    request->files = files;
    request->text = std::move(text);
    return request;
}

inline std::shared_ptr<room_add_text_file_request> room_file_header(std::string_view content,
                                                                    std::uint64_t upload_size = 0)
{
    auto header = std::make_shared<room_add_text_file_request>();
    header->channel_id = 1;
    header->room_id = 1;
    header->hash = sha512(content);
    header->name = "a.bin";
    header->size = content.size();
    header->upload_size = upload_size != 0 ? upload_size : content.size();
    return header;
}

// Role limits of role 1; 0 for none.
struct room_limits
{
    std::uint64_t message_size = 0;
    std::uint64_t attachments = 0;
    std::uint64_t public_attachment_size = 0;
    std::uint64_t private_attachment_size = 0;
};

class room_text_fixture : public text_fixture
{
public:
    // Role permission bits of the room commands: on the wire, never renumber.
    static constexpr std::uint64_t post_texts = 0x1;
    static constexpr std::uint64_t stream_audio = 0x8;
    static constexpr std::uint64_t remove_any_text = 0x40;
    static constexpr std::uint64_t download_attachments = 0x4000;

    void SetUp() override
    {
        text_fixture::SetUp();
        connect(b);
        connect(c);
        sql_connection_proxy lease;
        for (const char* sql :
             {"INSERT INTO channel(id, owner_id, created, name, secret) VALUES (1, 1, 1, 'open', 0), "
              "(2, 1, 1, 'closed', 1)",
              "INSERT INTO room(id, channel_id, owner_id, created, name, type) VALUES (1, 1, 1, 1, 'one', 1), "
              "(2, 2, 1, 1, 'two', 1), (3, 1, 1, 1, 'three', 1)",
              "INSERT INTO channel_user(channel_id, user_id, created) VALUES (2, 1, 1)"})
            lease->execute(sql);
        set_room_role(post_texts);
        set_room_text_push_hook([this](const room_add_text_request&) { ++pushes; });
    }

    void TearDown() override
    {
        set_room_text_push_hook({});
        text_fixture::TearDown();
    }

    void set_room_role(std::uint64_t permissions, const room_limits& limits = {})
    {
        sql_connection_proxy lease;
        sql_update_where(lease.get(), "role",
                         {{permissions, "permissions"},
                          {limits.message_size, "message_size"},
                          {limits.attachments, "attachments"},
                          {limits.public_attachment_size, "public_attachment_size"},
                          {limits.private_attachment_size, "private_attachment_size"}},
                         {std::uint64_t{1}, "id"});
    }

    // Users 1, 2 and 3 are the clients a, b and c.
    void set_admin(std::uint64_t user_id, bool on)
    {
        owner->get<user_map_component>()->get_by_id(user_id)->get<user_component>()->set_admin(on);
    }

    // The new text's id, 0 when refused (its status in `status`).
    std::uint64_t post(text_client& client, const std::shared_ptr<room_add_text_request>& request,
                       std::uint8_t* status = nullptr)
    {
        const auto answer = client.ask<room_add_text_response>(*request);
        EXPECT_TRUE(answer);
        if (!answer)
            return 0;
        if (status)
            *status = code(answer->status);
        return answer->text_id;
    }

    // Posts a text with these attachments, sending what each answer asks for: the new id
    // (`asked` collects each answer's `remaining`).
    std::uint64_t post_with(text_client& client, const std::vector<std::string>& contents, std::uint64_t room_id = 1,
                            std::vector<std::uint64_t>* asked = nullptr)
    {
        const auto first = client.ask<room_add_text_response>(
            *room_text(room_id, "with files", static_cast<std::uint32_t>(contents.size())));
        EXPECT_TRUE(first && first->status == data_status::none && first->text_id == 0);
        for (const auto& content : contents) {
            auto header = room_file_header(content);
            header->room_id = room_id;
            const auto answer = client.ask<room_add_text_file_response>(*header);
            EXPECT_TRUE(answer && answer->status == data_status::none);
            if (!answer)
                return 0;
            if (asked)
                asked->push_back(answer->remaining);
            if (answer->remaining != 0) {
                client.send(std::string_view(content).substr(content.size() - answer->remaining));
                const auto whole = client.read_as<room_add_text_file_response>();
                EXPECT_TRUE(whole && whole->status == data_status::none && whole->remaining == 0);
            }
        }
        const auto final = client.read_as<room_add_text_response>();
        EXPECT_TRUE(final && final->status == data_status::none);
        return final ? final->text_id : 0;
    }

    std::uint64_t count(const std::string& sql)
    {
        sql_connection_proxy lease;
        return query_uint64(lease.get(), sql);
    }

    // True when the client's ring holds a notify of that class (delivered after the answer).
    template <class Notify>
    bool heard(text_client& client)
    {
        const auto ring = client.ping();
        if (!ring)
            return false;
        for (const auto& message : ring->messages)
            if (std::dynamic_pointer_cast<Notify>(message))
                return true;
        return false;
    }

    text_client b;
    text_client c;
    std::atomic<int> pushes{0};
};

} // namespace tav::test
