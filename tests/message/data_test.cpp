// The message bases: what each constructor sets, what a response copies from its request,
// validity, size bounds and the text forms that log lines use.
#include "message_test_util.h"

#include "message/data_header.h"
#include "message/data_notify.h"
#include "message/data_status.h"
#include "message/packed_size.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tav {
namespace {

using test::text_of;
TEST(data, constructors_and_requests)
{
    const auto request = std::make_shared<test::ping_request>();
    EXPECT_EQ(request->flags.load(), 1u);
    EXPECT_EQ(request->kind, 1);
    EXPECT_EQ(request->area, 6);
    EXPECT_EQ(request->type, 3);
    EXPECT_EQ(request->version, 1);
    EXPECT_EQ(request->id, 0u);
    EXPECT_EQ(request->sender_id, 0u);
    EXPECT_EQ(request->padding, 0);
    EXPECT_GT(request->timestamp, 0u);
    EXPECT_EQ(data_request().kind, 0);
    EXPECT_EQ(data_request().flags.load(), 1u);

    request->id = 9;
    request->sender_id = 5;
    request->padding = 64;
    request->timestamp = 1;
    const test::records_response response_of(request);
    EXPECT_EQ(response_of.id, 9u);
    EXPECT_EQ(response_of.area, 6);
    EXPECT_EQ(response_of.type, 3);
    EXPECT_EQ(response_of.padding, 64);
    EXPECT_EQ(response_of.kind, 2);
    EXPECT_EQ(response_of.flags.load(), 0u);
    EXPECT_EQ(response_of.sender_id, 0u);
    EXPECT_EQ(response_of.status, data_status::none);
    EXPECT_NE(response_of.timestamp, 1u);
    EXPECT_TRUE(response_of.valid());

    const test::added_notify notify(request);
    EXPECT_EQ(notify.kind, 3);
    EXPECT_EQ(notify.id, 9u);
    EXPECT_EQ(notify.user_id, 0u);
    EXPECT_EQ(notify.padding, 0) << "other devices never pay for the requester's padding";

    // A copy is a new message: its own timestamp, no flags, no sender.
    const data_request copy(*request);
    EXPECT_EQ(copy.id, 9u);
    EXPECT_EQ(copy.flags.load(), 0u);
    EXPECT_EQ(copy.sender_id, 0u);
    EXPECT_EQ(copy.padding, 64);
}

// An answer pads to its request's block up to a bound; a notify, which goes to other devices
// as one datagram each, to none.
TEST(data, padding_taken_from_a_request)
{
    const struct
    {
        std::uint16_t requested;
        std::uint16_t answer;
    } rows[] = {{0, 0}, {16, 16}, {data::max_answer_padding, data::max_answer_padding},
                {data::max_answer_padding + 1, data::max_answer_padding}, {60'000, data::max_answer_padding}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.requested);
        const auto request = std::make_shared<test::ping_request>();
        request->padding = row.requested;
        const test::records_response response(request);
        EXPECT_EQ(response.padding, row.answer);
        EXPECT_LE(response.serialize().size(), response.packed_size() + 13 + data::max_answer_padding + 3);
        const test::added_notify notify(request);
        EXPECT_EQ(notify.padding, 0);
        EXPECT_LT(notify.serialize().size(), 1'472u - 28);
    }
}

TEST(data, failed_response_is_invalid)
{
    test::records_response response;
    response.status = data_status::invalid_access;
    EXPECT_FALSE(response.valid());
    EXPECT_TRUE(response.invalid());
    EXPECT_FALSE(response.empty());
}

TEST(data, packed_sizes_of_the_bases)
{
    EXPECT_EQ(data_request().packed_size(), 29u);
    EXPECT_EQ(test::added_notify().packed_size(), 38u + 1);
    EXPECT_EQ(data_object().packed_size(), 1u);
    // A response class's own level adds its array header and its fields.
    test::records_response response;
    // 17 elements: a 3-byte header, the u64, then eight null records, six empty lists and
    // an empty string at one byte each.
    EXPECT_EQ(response.packed_size(), 31u + 3 + 9 + 1 + 8 + 6);
    EXPECT_EQ(packed_size_of_message(std::shared_ptr<data>()), 1u);
    response.padding = 16;
    EXPECT_EQ(packed_size_of_message(response), response.packed_size() + 16);
    EXPECT_EQ(serialize_message(std::shared_ptr<data>()), "");
}

TEST(data, size_helpers)
{
    struct row
    {
        std::uint64_t length;
        std::uint64_t expected;
    };
    for (const auto& [length, expected] : {row{0, 1}, row{31, 32}, row{32, 34}, row{255, 257}, row{256, 259},
                                           row{65535, 65538}, row{65536, 65541}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(packed_size_of_length(length), expected);
    }
    EXPECT_EQ(packed_size_of_string("abc"), 4u);
    EXPECT_EQ(packed_size_of_c_string(nullptr), 1u);
    EXPECT_EQ(packed_size_of_object(std::shared_ptr<data_object>()), 1u);
    EXPECT_EQ(packed_size_of_object(std::make_shared<text_data>()), 68u);
}

TEST(data, text_forms)
{
    data_request request(1007, 1);
    EXPECT_EQ(text_of(request), "channel_add_role_request_1 (response)");
    const auto response = std::make_shared<test::records_response>();
    response->area = 1;
    response->type = 1007;
    EXPECT_EQ(text_of(response), "channel_add_role_response_1");
    EXPECT_EQ(text_of(std::shared_ptr<test::records_response>()), "");
    request.type = 3010;
    request.area = 6;
    EXPECT_EQ(text_of(request), "server__request_1 (response)");

    EXPECT_EQ(text_of(data_status::invalid_version), "Invalid Version");
    EXPECT_EQ(text_of(data_status{200}), "");
    EXPECT_EQ(text_of(data_header(3, 6, 1, 1)), "server_ping_request_1");
    EXPECT_EQ(text_of(data_header(4019, 5, 1, 1)), "room_get_texts_request_1");
    EXPECT_EQ(text_of(std::shared_ptr<data_header>()), "");
}

} // namespace
} // namespace tav
