// The server of server_fixture with role 1 allowed to post texts, and clients that post
// texts, upload attachments and stream them back through the project's own client socket.
#pragma once

#include "../server_fixture.h"
#include "core/paths_component.h"
#include "crypto/base58.h"
#include "crypto/hash_impl.h"
#include "db/sql_connection_proxy.h"
#include "db/sql_read.h"
#include "db/sql_write.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "server/content_store.h"
#include "server/user_component.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace tav::test {

inline std::string sha512(std::string_view bytes)
{
    sha512_hash digest;
    digest.update(bytes.data(), bytes.size());
    return digest.final();
}

// Bytes that differ from one file to the next.
inline std::string file_bytes(std::size_t size, char seed = 'a')
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i % 23);
    return bytes;
}

// A client of the text commands: requests and their answers, raw chunks, and a way to see
// that the server closed the connection.
class text_client : public test_client
{
public:
    template <class T>
    std::shared_ptr<T> read_as()
    {
        return std::dynamic_pointer_cast<T>(make_data(socket->read()));
    }

    template <class T>
    std::shared_ptr<T> ask(const data& request)
    {
        socket->write(request.serialize());
        return read_as<T>();
    }

    void send(std::string_view bytes) { socket->write(bytes); }

    std::string read_chunk() { return std::string(socket->read()); }

    // True when the server ends the connection instead of sending a frame.
    bool closed_by_server()
    {
        try {
            return socket->read().empty();
        } catch (const std::exception&) {
            return true;
        }
    }

    // The answer to a ping, proving the connection reads requests again.
    bool reads_requests() { return ping() != nullptr; }
};

inline std::shared_ptr<server_add_text_request> text_request(std::uint32_t files, std::string text = "hello",
                                                             std::uint64_t timestamp = 0)
{
    static std::uint64_t next_timestamp = 1'000;
    auto request = std::make_shared<server_add_text_request>();
    request->id = 1;
    request->timestamp = timestamp != 0 ? timestamp : ++next_timestamp;
    request->files = files;
    request->text = std::move(text);
    return request;
}

inline std::shared_ptr<server_add_text_file_request> file_header(std::string_view content, std::uint64_t upload_size = 0)
{
    auto header = std::make_shared<server_add_text_file_request>();
    header->hash = sha512(content);
    header->name = "a.bin";
    header->size = content.size();
    header->upload_size = upload_size != 0 ? upload_size : content.size();
    return header;
}

// Public: the rows of a table test call the helpers through a reference to the fixture.
class text_fixture : public server_fixture
{
public:
    void SetUp() override
    {
        start_server();
        store = owner->get<content_store>();
        set_role_limits(0, 0, 0);
        connect(a);
    }

    void connect(text_client& client)
    {
        client.connect(port);
        ASSERT_EQ(client.handshake(), 0);
        ASSERT_TRUE(client.ping());
    }

    // Role 1, which stands in for a user without roles: may post texts, with these limits.
    void set_role_limits(std::uint64_t message_size, std::uint64_t attachments, std::uint64_t private_attachment_size)
    {
        sql_connection_proxy lease;
        const std::uint64_t permissions =
            select_uint64(lease.get(), "role", "permissions", {{std::uint64_t{1}, "id"}}) | 0x80000;
        sql_update_where(lease.get(), "role",
                         {{permissions, "permissions"},
                          {message_size, "message_size"},
                          {attachments, "attachments"},
                          {private_attachment_size, "private_attachment_size"}},
                         {std::uint64_t{1}, "id"});
    }

    std::string obj_path(std::string_view content) const
    {
        return owner->get<paths_component>()->obj_folder + "/" + base58_encode(sha512(content));
    }

    std::size_t files_in(const std::string& folder) const
    {
        std::size_t n = 0;
        for (const auto& entry : boost::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++n;
        }
        return n;
    }

    std::size_t tmp_files() const { return files_in(owner->get<paths_component>()->tmp_folder); }

    std::shared_ptr<content_store> store;
    text_client a;
};

} // namespace tav::test
