// The server of text_fixture with role 1 allowed to keep notes, and helpers that create notes,
// attach files and read what the tables and the store hold.
#pragma once

#include "../server/text_fixture.h"

#include "core/file_util.h"
#include "db/sql_factory.h"
#include "message/data_notify.h"
#include "db/sql_statement.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_fieldless_messages.h"
#include "server/user_map_component.h"

#include <string>
#include <string_view>

namespace tav::test {

class note_fixture : public text_fixture
{
public:
    void SetUp() override
    {
        text_fixture::SetUp();
        a_id = newest_user();
    }

    // Role 1 stands in for a user without roles: bit 19 and the limits of notes.
    void set_note_role(bool permitted, std::uint64_t message_size, std::uint64_t file_size)
    {
        sql_connection_proxy lease;
        std::uint64_t permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
        permissions = permitted ? permissions | 0x80000 : permissions & ~std::uint64_t{0x80000};
        sql_update_where(lease.get(), "role",
                         {{permissions, "permissions"}, {message_size, "message_size"}, {file_size, "file_size"}},
                         {std::uint64_t{1}, "id"});
    }

    // Users are numbered as they first connect.
    std::uint64_t newest_user()
    {
        sql_connection_proxy lease;
        return sql_count(lease.get(), "user");
    }

    void make_admin(std::uint64_t user_id, bool on)
    {
        owner->get<user_map_component>()->get_by_id(user_id)->get<user_component>()->set_admin(on);
    }

    std::shared_ptr<note_add_request> note(std::string name = "n", std::string text = "t", std::uint64_t timestamp = 0)
    {
        auto request = std::make_shared<note_add_request>();
        request->id = 1;
        request->timestamp = timestamp != 0 ? timestamp : ++next_timestamp;
        request->name = std::move(name);
        request->text = std::move(text);
        return request;
    }

    std::shared_ptr<note_add_response> add(text_client& client, const note_add_request& request)
    {
        return client.ask<note_add_response>(request);
    }

    std::uint64_t add_note(text_client& client)
    {
        const auto answer = add(client, *note());
        EXPECT_TRUE(answer && answer->status == data_status::none && answer->note_id != 0);
        return answer ? answer->note_id : 0;
    }

    std::shared_ptr<note_add_file_request> file_request(std::uint64_t note_id, std::string_view content)
    {
        auto request = std::make_shared<note_add_file_request>();
        request->id = 1;
        request->timestamp = ++next_timestamp;
        request->note_id = note_id;
        request->hash = sha512(content);
        request->name = "f.bin";
        request->size = content.size();
        request->upload_size = content.size();
        return request;
    }

    // A file attached, its bytes sent when asked for: its id.
    std::uint64_t attach(text_client& client, std::uint64_t note_id, std::string_view content,
                         std::string_view preview = {})
    {
        auto request = file_request(note_id, content);
        if (!preview.empty()) {
            request->image = std::string(preview);
            request->image_hash = sha512(preview);
        }
        const auto answer = upload(client, *request, content);
        EXPECT_TRUE(answer && answer->status == data_status::none && answer->remaining == 0);
        return answer ? answer->file_id : 0;
    }

    // Sends the request, then the bytes its answer asks for in chunks of one frame at most:
    // the final answer.
    std::shared_ptr<note_add_file_response> upload(text_client& client, const note_add_file_request& request,
                                                   std::string_view content)
    {
        constexpr std::size_t chunk_bytes = 65'536;
        auto answer = client.ask<note_add_file_response>(request);
        if (!answer || answer->status != data_status::none || answer->remaining == 0)
            return answer;
        for (std::size_t at = content.size() - answer->remaining; at < content.size(); at += chunk_bytes)
            client.send(content.substr(at, chunk_bytes));
        return client.read_as<note_add_file_response>();
    }

    bool stored(std::string_view content)
    {
        drain_server_strand();
        return file_exists(path(obj_path(content)));
    }

    // SQLite's storage class of one column: "null", "text", "blob" or "integer".
    std::string type_of(const char* table, std::string_view column, std::uint64_t id)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_statement(
            lease.get(), "SELECT typeof(" + std::string(column) + ") FROM " + table + " WHERE id = ?");
        query->bind(id);
        query->run();
        return query->next() ? std::string(query->get_string_view(0)) : "none";
    }

    std::string column_of(const char* table, std::string_view column, std::uint64_t id)
    {
        sql_connection_proxy lease;
        const auto query =
            sql_prepare_statement(lease.get(), "SELECT " + std::string(column) + " FROM " + table + " WHERE id = ?");
        query->bind(id);
        query->run();
        return query->next() ? std::string(query->get_string_view(0)) : "";
    }

    std::uint64_t rows_of(const char* table)
    {
        sql_connection_proxy lease;
        const auto query = sql_prepare_query(lease.get(), std::string("SELECT COUNT(*) FROM ") + table);
        query->run();
        return query->next() ? query->get_uint64(0) : 0;
    }

    // The notifies of that type in the ring of the user's device 2 (a request's id names its
    // device), which the first call makes.
    template <class Notify>
    std::size_t heard(text_client& client)
    {
        server_ping_request ping;
        ping.id = 2;
        const auto ring = std::dynamic_pointer_cast<server_ping_response>(
            make_data(client.socket->write_read(ping.serialize())));
        std::size_t n = 0;
        for (const auto& message : ring ? ring->messages : decltype(ring->messages){})
            if (std::dynamic_pointer_cast<Notify>(message))
                ++n;
        return n;
    }

    // The owner's second device, on a connection of its own.
    void connect_second_device(text_client& second)
    {
        second.keys = a.keys;
        connect(second);
        heard<data_notify>(second);
    }

    std::uint64_t a_id = 0;
    std::uint64_t next_timestamp = 10'000;
};

} // namespace tav::test
