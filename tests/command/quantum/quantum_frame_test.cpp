// The quantum commands on the frame: the quantum permission (role bit 18, or the admin flag)
// before anything else, the keep-alive every command runs, one answer per request; and the
// shipped dispatcher, which leaves the area unanswered.
#include "quantum_fixture.h"

#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_remove_user_request.h"

#include <functional>

namespace tav {
namespace {

using test::in_quantum;

class quantum_frame : public test::quantum_fixture
{
protected:
    struct sample
    {
        std::uint16_t type;
        std::function<std::shared_ptr<data>(std::uint64_t)> make;
    };

    template <class T>
    static sample of(std::function<void(T&)> fill = {})
    {
        return {code(T::message_type), [fill](std::uint64_t quantum_id) {
                    auto request = in_quantum<T>(quantum_id);
                    if constexpr (requires { request->text_id; })
                        request->text_id = 1;
                    if constexpr (requires { request->file_id; })
                        request->file_id = 1;
                    if (fill)
                        fill(*request);
                    return std::static_pointer_cast<data>(request);
                }};
    }

    // One sample request per command; type 3006 goes through the seam's retyping.
    std::vector<sample> samples()
    {
        return {
            of<quantum_ping_request>(),
            of<quantum_remove_request>(),
            of<quantum_add_user_request>(),
            of<quantum_get_users_request>(),
            of<quantum_remove_user_request>(),
            of<quantum_add_text_request>([](auto& r) { r.text_id = 0, r.text = "x", r.timestamp = 77; }),
            of<quantum_edit_text_request>([](auto& r) { r.mask = 2, r.text = "x"; }),
            of<quantum_get_text_request>(),
            of<quantum_get_texts_request>([](auto& r) { r.direction = 3; }),
            of<quantum_remove_text_request>(),
            {code(data_type::remove_texts),
             [this](std::uint64_t quantum_id) {
                 seam->next_remove_texts = true;
                 return std::static_pointer_cast<data>(in_quantum<quantum_get_users_request>(quantum_id));
             }},
            of<quantum_get_text_file_request>(),
            of<quantum_get_text_file_data_request>([](auto& r) { r.chunk_size = 4; }),
            of<quantum_get_text_file_image_request>(),
        };
    }

    bool quantum_exists(std::uint64_t id)
    {
        return count("SELECT COUNT(*) FROM quantum WHERE id = " + std::to_string(id)) == 1;
    }
};

// Without the permission nothing runs, not even the keep-alive; with it (role 1's, or the
// admin flag) every command makes or refreshes the quantum row. The ping is open to all.
// Every request is answered once: the next frame is the ping's answer.
TEST_F(quantum_frame, the_permission_comes_first_and_every_request_is_answered_once)
{
    const std::uint16_t open_to_all = code(data_type::ping);
    std::uint64_t next_id = 100;
    const struct
    {
        const char* name;
        test::text_client& client;
        bool role_holds_it;
        bool passes;
    } rows[] = {
        {"no bit 18 anywhere", a, false, false},
        {"no bit 18, the admin flag", admin, false, true},
        {"role 1 holding it", b, true, true},
    };
    for (const auto& row : rows) {
        set_role(0, 0, 0, row.role_holds_it);
        for (const auto& each : samples()) {
            SCOPED_TRACE(std::string(row.name) + ", type " + std::to_string(each.type));
            const std::uint64_t quantum_id = ++next_id;
            const auto answer = test::read_answer(row.client.socket->write_read(each.make(quantum_id)->serialize()));
            const auto* response = dynamic_cast<const data_response*>(answer.get());
            ASSERT_TRUE(response);
            EXPECT_EQ(response->type, each.type);
            const bool passes = row.passes || each.type == open_to_all;
            if (!passes) {
                EXPECT_EQ(response->status, data_status::invalid_access);
            }
            // A removal that passes takes away the row its keep-alive made.
            const bool removes = each.type == code(data_type::remove);
            EXPECT_EQ(quantum_exists(quantum_id), passes && !removes);
            if (removes && passes) {
                EXPECT_EQ(response->status, data_status::none);
            }
            EXPECT_TRUE(row.client.reads_requests()) << "a second answer came before the ping's";
        }
    }
    EXPECT_NE(log_text("audit").find("Invalid Access in quantum_remove_command ("), std::string::npos);
}

// A read keeps the quantum alive: it creates the row, and a later read moves `modified` on.
TEST_F(quantum_frame, reads_create_and_refresh_the_quantum)
{
    ASSERT_EQ(a.ask<data_response>(*in_quantum<quantum_get_users_request>(5))->status, data_status::none);
    ASSERT_TRUE(quantum_exists(5));
    {
        sql_connection_proxy lease;
        lease->execute("UPDATE quantum SET modified = 1 WHERE id = 5");
    }
    ASSERT_EQ(a.ask<data_response>(*in_quantum<quantum_get_texts_request>(5))->status, data_status::none);
    EXPECT_GT(count("SELECT modified FROM quantum WHERE id = 5"), 1u);
}

// The shipped dispatcher routes no quantum request: it is logged, the connection is closed
// at once, and nothing runs (no quantum row is made).
class quantum_unrouted : public test::server_fixture
{
};

TEST_F(quantum_unrouted, a_quantum_request_is_logged_and_closes_the_connection)
{
    start_server();
    test::text_client client;
    client.connect(port);
    ASSERT_EQ(client.handshake(), 0);
    ASSERT_TRUE(client.ping());
    client.send(in_quantum<quantum_ping_request>(6)->serialize());
    EXPECT_TRUE(client.closed_by_server());
    EXPECT_NE(log_text("audit").find("TCP invalid category 'quantum' from"), std::string::npos);
    sql_connection_proxy lease;
    EXPECT_EQ(sql_count(lease.get(), "quantum"), 0u);
}

} // namespace
} // namespace tav
