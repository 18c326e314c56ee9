// The push gateway's two messages where their rules are not derived from the field list:
// the request's validity, the reply reader, and what a reply frame may not hold.
#include "../message_test_util.h"

#include "message/fcm/fcm_add_request.h"
#include "message/fcm/fcm_add_response.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

namespace tav {
namespace {

// Header [2, 10, 1000, 1]; body [[[data part], status], tokens].
const std::string reply_head = "94 02 0a cd 03 e8 01 ";

// Each row starts from a complete request and spoils one thing, so a wrong result points at one
// rule. The last row shows that text and title may both be empty.
TEST(fcm_add_request, valid_only_with_payload_hash_token_platform_and_type)
{
    struct row
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*spoil)(fcm_add_request&);
        bool valid;
    };
    const row rows[] = {
        {"complete", [](fcm_add_request&) {}, true},
        {"no payload", [](fcm_add_request& r) { r.payload.clear(); }, false},
        {"no user hash", [](fcm_add_request& r) { r.user_hash.clear(); }, false},
        {"no token", [](fcm_add_request& r) { r.token.clear(); }, false},
        {"platform 0", [](fcm_add_request& r) { r.platform = 0; }, false},
        {"payload type 0", [](fcm_add_request& r) { r.payload_type = 0; }, false},
        {"no alert", [](fcm_add_request& r) { r.text.clear(); r.title.clear(); }, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        fcm_add_request request;
        request.payload = "p";
        request.user_hash = "h";
        request.token = "t";
        request.text = "x";
        request.title = "y";
        request.platform = 1;
        request.payload_type = fcm_add_request::room_payload;
        r.spoil(request);
        EXPECT_EQ(request.valid(), r.valid);
    }
}

// A frame of the right type is built even when its status makes it invalid, as the status 3 row
// shows; validity is a separate question from reading.
TEST(fcm_add_response, the_reply_reader_takes_only_its_own_type)
{
    struct row
    {
        const char* name;
        std::string frame;
        std::size_t tokens;
        bool valid;
    };
    // In the first row 92 opens the body, 91 92 95 with five zeros and a status 0 forms the
    // response part, and 93 lists the tokens a, b, a, of which two remain.
    const row rows[] = {
        {"repeated token collapses", reply_head + "92 91 92 95 00 00 00 00 00 00 93 a1 61 a1 62 a1 61", 2, true},
        {"no token list", reply_head + "91 91 92 95 00 00 00 00 00 00", 0, true},
        {"bin token", reply_head + "92 91 92 95 00 00 00 00 00 00 91 c4 01 61", 1, true},
        {"status 3", reply_head + "92 91 92 95 00 00 00 00 00 03 90", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto response = make_fcm_add_response(test::bytes(r.frame));
        ASSERT_TRUE(response);
        EXPECT_EQ(response->tokens.size(), r.tokens);
        EXPECT_EQ(response->empty(), r.tokens == 0);
        EXPECT_EQ(response->valid(), r.valid);
    }
    // Type 1001 (cd 03 e9) differs from the expected 1000 only in its last byte. Another type and
    // an empty frame give a null result, not an exception.
    EXPECT_FALSE(make_fcm_add_response(test::bytes("94 02 0a cd 03 e9 01 92 91 92 95 00 00 00 00 00 00 90")))
        << "type 1001";
    EXPECT_FALSE(make_fcm_add_response(""));
    // cd 01 2c is 300, which must be refused rather than cut down to its low byte, 44.
    EXPECT_THROW(make_fcm_add_response(test::bytes(reply_head + "92 91 92 95 00 00 00 00 00 cd 01 2c 90")),
                 msgpack::type_error)
        << "status 300";
}

} // namespace
} // namespace tav
