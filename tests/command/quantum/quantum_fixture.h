// The server of server_fixture with the quantum area routed through a dispatcher seam, and
// clients that post, read and join quanta through the project's own client socket. The
// first client to connect is the administrator (admin mode); the others are plain users,
// who hold the quantum permission through role 1 as the stock schema has it.
#pragma once

#include "../server/text_fixture.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "quantum_dispatcher.h"
#include "core/file_util.h"
#include "db/sql_column.h"
#include "db/sql_connection.h"
#include "db/sql_factory.h"
#include "db/sql_query.h"
#include "message/data_area.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"

#include <string>

namespace tav::test {

template <class T>
std::shared_ptr<T> in_quantum(std::uint64_t quantum_id)
{
    auto request = std::make_shared<T>();
    request->id = 1;
    request->quantum_id = quantum_id;
    return request;
}

inline std::shared_ptr<quantum_add_text_request> quantum_text(std::uint64_t quantum_id, std::string text = "hello",
                                                              std::uint32_t files = 0)
{
    static std::uint64_t next_timestamp = 5'000;
    auto request = in_quantum<quantum_add_text_request>(quantum_id);
    request->timestamp = ++next_timestamp;
    request->text = std::move(text);
    request->files = files;
    return request;
}

inline std::shared_ptr<quantum_add_text_file_request> quantum_file(std::uint64_t quantum_id, std::string_view content)
{
    auto header = in_quantum<quantum_add_text_file_request>(quantum_id);
    header->hash = sha512(content);
    header->name = "a.bin";
    header->size = content.size();
    header->upload_size = content.size();
    return header;
}

class quantum_fixture : public text_fixture
{
public:
    // Its own start: admin mode, so that the first client to connect is the administrator.
    void SetUp() override
    {
        start_server(/*admin_mode=*/true);
        seam = route_quantum_area(owner);
        store = owner->get<content_store>();
        connect(admin);
        connect(a);
        connect(b);
    }

    // Joins the client to the quantum: its user id.
    std::uint64_t join(text_client& client, std::uint64_t quantum_id)
    {
        const auto joined = client.ask<quantum_add_user_response>(*in_quantum<quantum_add_user_request>(quantum_id));
        EXPECT_TRUE(joined && joined->status == data_status::none);
        return joined ? joined->user_id : 0;
    }

    // Posts a text without attachments: its id (0 when refused, the status in `status`).
    std::uint64_t post(text_client& client, const std::shared_ptr<quantum_add_text_request>& request,
                       std::uint8_t* status = nullptr)
    {
        const auto answer = client.ask<quantum_add_text_response>(*request);
        EXPECT_TRUE(answer);
        if (status)
            *status = answer ? code(answer->status) : 255;
        return answer ? answer->text_id : 0;
    }

    // Role 1, which stands in for a user without roles: its limits and quantum permission.
    void set_role(std::uint64_t message_size, std::uint64_t attachments, std::uint64_t attachment_size,
                  bool quantum = true)
    {
        sql_connection_proxy lease;
        std::uint64_t permissions = select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}});
        permissions = quantum ? (permissions | 0x40000) : (permissions & ~std::uint64_t{0x40000});
        sql_update_where(lease.get(), "role",
                         {{permissions, "permissions"},
                          {message_size, "message_size"},
                          {attachments, "attachments"},
                          {attachment_size, "attachment_size"}},
                         {std::uint64_t{1}, "id"});
    }

    // The first column of the first row of a test's own query.
    std::uint64_t count(const std::string& sql)
    {
        sql_connection_proxy lease;
        const auto query = sql_create_query(lease.get());
        return query->next_sql(sql) ? query->column(0)->get_uint64() : 0;
    }

    // The notifies of type T kept for the client's devices, as its next ping shows them.
    template <class T>
    std::vector<std::shared_ptr<T>> heard(text_client& client)
    {
        std::vector<std::shared_ptr<T>> found;
        const auto ring = client.ping();
        for (const auto& message : ring ? ring->messages : decltype(ring->messages){})
            if (auto notify = std::dynamic_pointer_cast<T>(message))
                found.push_back(notify);
        return found;
    }

    std::shared_ptr<quantum_dispatcher> seam;
    text_client admin;
    text_client b;
};

} // namespace tav::test
