// The rules of the user messages that their field lists do not state on their own: the bytes
// peers rely on, rules that span fields or replace a base's, the identifiers a response or notify
// takes from its request, the twice-written ciphered text, trimming and what a reader tolerates.
#include "../message_test_util.h"

#include "message/data_factory.h"
#include "message/mention_data.h"
#include "message/text_data.h"
#include "message/user/user_data.h"
#include "message/user/user_add_text_file_request.h"
#include "message/user/user_add_text_file_response.h"
#include "message/user/user_add_text_request.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_edit_state_request.h"
#include "message/user/user_edit_text_request.h"
#include "message/user/user_fieldless_messages.h"
#include "message/user/user_get_image_response.h"
#include "message/user/user_get_response.h"
#include "message/user/user_get_text_file_data_request.h"
#include "message/user/user_get_text_file_data_response.h"
#include "message/user/user_get_text_file_image_response.h"
#include "message/user/user_get_text_file_response.h"
#include "message/user/user_get_text_response.h"
#include "message/user/user_get_texts_request.h"
#include "message/user/user_get_texts_response.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace tav {
namespace {

using test::body_of;
using test::bytes;
using test::hex;

// One expected encoding. The message is made by a callable and not stored, so it is built inside
// the loop, under the trace that names its row.
struct golden
{
    const char* name;
    // Returns raw bytes, either a whole frame from serialize() or the body alone from body_of();
    // the loop turns them into hex text before comparing.
    std::function<std::string()> make;
    const char* expected;
};

// Gives a message fixed id and timestamp values so its bytes can be written down in advance: id 7
// and timestamp 5 show up as 07 and 05 inside the innermost array, 95 01 07 00 00 05. The pointer
// is to a mutable message, so a row can still change any field.
template <class T>
std::shared_ptr<T> stamped(std::uint64_t user_id)
{
    auto message = std::make_shared<T>();
    message->id = 7;
    message->timestamp = 5;
    message->user_id = user_id;
    return message;
}

TEST(user_rules, golden_bytes)
{
    const golden rows[] = {
        {"user_get_request frame",
         [] {
             // The one row that covers the header too. It reads as an array of four: 01, area 08,
             // then cd 0f a0, which is type 4000, and 01. The body follows directly, with the
             // timestamp changed to 1, user 5 and an empty hash as a0.
             auto request = stamped<user_get_request>(5);
             request->timestamp = 1;
             return request->serialize();
         },
         "94 01 08 cd 0f a0 01 91 93 91 95 01 07 00 00 01 05 a0"},
        {"list request body, named by hash",
         [] {
             // With user id 0 the number is still written, as 00, ahead of the hash a2 68 68.
             // Leaving it out would shift the hash into the position of the id.
             auto request = stamped<user_add_blacklist_request>(0);
             request->user_hash = "hh";
             return body_of(*request);
         },
         "91 93 91 95 01 07 00 00 05 00 a2 68 68"},
        {"role response body from its request",
         [] {
             // Only the role and the timestamp are set here by hand; id 07, user 09 and role 02 in
             // the expected bytes reach the response through its constructor.
             auto request = stamped<user_add_role_request>(9);
             request->role_id = 2;
             user_add_role_response response(request);
             response.timestamp = 5;
             return body_of(response);
         },
         "91 92 92 92 95 00 07 00 00 05 00 09 02"},
        {"role notify body",
         [] {
             // Both bases have a user_id, so the names must be qualified. The values differ to
             // show the order: the data_notify one comes first as cd 01 2c, which is 300, then the
             // user_notify one as 09, then the role as 02.
             user_remove_role_notify notify;
             notify.id = 7;
             notify.timestamp = 5;
             notify.data_notify::user_id = 300;
             notify.user_notify::user_id = 9;
             notify.role_id = 2;
             return body_of(notify);
         },
         "91 92 92 92 95 00 07 00 00 05 cd 01 2c 09 02"},
        {"user_get_response without a record",
         [] {
             // A response that holds no record writes nil, c0, in its place, so the outer array
             // keeps its two elements.
             user_get_response response(stamped<user_get_request>(9));
             response.timestamp = 5;
             return body_of(response);
         },
         "92 92 92 95 00 07 00 00 05 00 09 c0"},
        {"empty page of texts",
         [] {
             // A list without entries is written as the empty array 90, unlike the absent record
             // above, which is nil.
             user_get_texts_response response(stamped<user_get_texts_request>(9));
             response.timestamp = 5;
             return body_of(response);
         },
         "92 92 92 95 00 07 00 00 05 00 09 90"},
        {"add text body: the addressed copy's ciphered text at elements 6 and 10",
         [] {
             // 9b opens eleven elements, counted from 0 with the nested base as element 0. Files
             // is 1, the keys and texts are single letters, and the letter c set once in
             // user_cipher_text appears twice, as a1 63 at element 6 and again at element 10.
             // Element 7 is not set here and goes out as a0.
             auto request = stamped<user_add_text_request>(9);
             request->files = 1;
             request->cipher_key = "a";
             request->cipher_text = "b";
             request->quoted_id = 3;
             request->user_cipher_text = "c";
             request->text = "t";
             request->user_cipher_key = "d";
             return body_of(*request);
         },
         "9b 92 93 91 95 01 07 00 00 05 09 a0 00 01 a1 61 a1 62 90 03 a1 63 a0 a1 74 a1 64 a1 63"},
        {"profile edit body",
         [] {
             // Fields left unset are still written, as a0 or 00, so name stays at the last of the
             // ten elements. Values above 127 need a prefix byte: mask 0x81 becomes cc 81 and
             // avatar 200 becomes cc c8.
             auto request = stamped<user_edit_request>(0);
             request->mask = 0x81;
             request->avatar = 200;
             request->name = "n";
             return body_of(*request);
         },
         "9a 93 91 95 01 07 00 00 05 00 a0 cc 81 cc c8 a0 a0 a0 00 00 00 a1 6e"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(row.make()), row.expected);
    }
}

// Makes separate entries whose first argument runs from 0 to count - 1, so a list of 33 holds no
// two alike and is judged by its length.
std::vector<std::shared_ptr<mention_data>> mentions(std::size_t count)
{
    std::vector<std::shared_ptr<mention_data>> list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(std::make_shared<mention_data>(static_cast<std::uint32_t>(i), 5));
    return list;
}

// Turns a change into a factory for one message. User id 9 is set before the change runs, so a row
// need not name a user, and a row about a missing user can put it back to 0. T cannot be deduced
// from the lambda and has to be given; that also lets rows write auto& for the parameter.
template <class T>
std::function<std::shared_ptr<data>()> with(std::function<void(T&)> change)
{
    // Captured by copy because the factory is called later, when the parameter is gone.
    return [change] {
        auto message = std::make_shared<T>();
        message->user_id = 9;
        change(*message);
        return message;
    };
}

struct validity
{
    const char* name;
    std::function<std::shared_ptr<data>()> make;
    bool valid;
};

TEST(user_rules, validity_edges)
{
    // Starts from an attachment that passes every check, with upload_size equal to size, and lets
    // the row spoil one thing. A refusal then has a single cause; the row with an empty change
    // proves the starting point valid.
    const auto file = [](std::function<void(user_add_text_file_request&)> change) {
        return with<user_add_text_file_request>([change](user_add_text_file_request& m) {
            m.hash = "h";
            m.name = "n";
            m.size = 10;
            m.upload_size = 10;
            change(m);
        });
    };
    const validity rows[] = {
        {"request naming no user", with<user_get_request>([](auto& m) { m.user_id = 0; }), false},
        {"request naming the user by hash only",
         with<user_get_request>([](auto& m) {
             m.user_id = 0;
             m.user_hash = "h";
         }),
         true},
        {"edit of the caller itself", with<user_edit_request>([](auto& m) {
             // Unlike the get request above, a profile edit may leave out both user id and hash.
             m.user_id = 0;
             m.mask = 0x80;
             m.name = "n";
         }),
         true},
        {"edit with only the image hash bit", with<user_edit_request>([](auto& m) { m.mask = 0x8; }), true},
        {"edit without a mask", with<user_edit_request>([](auto& m) { m.name = "n"; }), false},
        {"state without a mask", with<user_edit_state_request>([](auto& m) { m.last_read_id = 4; }), false},
        {"state naming no user", with<user_edit_state_request>([](auto& m) {
             // The state edit does not share that freedom: the mask is set, so the missing user is
             // what makes it invalid.
             m.user_id = 0;
             m.mask = 1;
         }),
         false},
        {"role request without a role", with<user_add_role_request>([](auto&) {}), false},
        {"role request by hash", with<user_remove_role_request>([](auto& m) {
             m.user_id = 0;
             m.user_hash = "h";
             m.role_id = 2;
         }),
         true},
        {"role response with a status", [] {
             // Built by hand because the response takes its ids from a request. User and role are
             // both filled in, which leaves the status as the only reason for refusal.
             auto request = std::make_shared<user_add_role_request>();
             request->user_id = 9;
             request->role_id = 2;
             auto response = std::make_shared<user_add_role_response>(request);
             response->status = data_status::invalid_access;
             return std::shared_ptr<data>(response);
         },
         false},
        {"text without content", with<user_add_text_request>([](auto&) {}), false},
        {"text with one mention", with<user_add_text_request>([](auto& m) { m.mentions = mentions(1); }), true},
        {"text with one file", with<user_add_text_request>([](auto& m) { m.files = 1; }), true},
        {"text with 32 mentions", with<user_add_text_request>([](auto& m) { m.mentions = mentions(32); }), true},
        {"text with 33 mentions", with<user_add_text_request>([](auto& m) {
             // The text is set so the message has content; what fails is the count, since 32
             // mentions pass even without text and 33 do not.
             m.mentions = mentions(33);
             m.text = "t";
         }),
         false},
        {"edit of text 0", with<user_edit_text_request>([](auto& m) {
             m.mask = 4;
             m.text = "t";
         }),
         false},
        {"edit text without a mask", with<user_edit_text_request>([](auto& m) {
             m.text_id = 1;
             m.text = "t";
         }),
         false},
        {"urgent edit alone", with<user_edit_text_request>([](auto& m) {
             // Mask 8 with a text id is not enough on its own; the next row adds files = 1 and
             // becomes valid.
             m.text_id = 1;
             m.mask = 8;
         }),
         false},
        {"urgent edit with a file count", with<user_edit_text_request>([](auto& m) {
             m.text_id = 1;
             m.mask = 8;
             m.files = 1;
         }),
         true},
        {"get of text 0", with<user_get_text_request>([](auto&) {}), false},
        {"removal of text 0", with<user_remove_text_request>([](auto&) {}), false},
        {"page with direction 7", with<user_get_texts_request>([](auto& m) { m.direction = 7; }), true},
        {"attachment without text or file id", file([](auto&) {}), true},
        {"attachment upload one below size", file([](auto& m) { m.upload_size = 9; }), false},
        {"attachment of size 0", file([](auto& m) {
             // Both sizes go to 0 together, so the refusal comes from the zero and not from the
             // two being unequal.
             m.size = 0;
             m.upload_size = 0;
         }),
         false},
        {"attachment without a hash", file([](auto& m) { m.hash.clear(); }), false},
        {"attachment without a name", file([](auto& m) { m.name.clear(); }), false},
        {"attachment naming no user", file([](auto& m) { m.user_id = 0; }), false},
        {"download with chunk size 0", with<user_get_text_file_data_request>([](auto& m) {
             m.text_id = 1;
             m.file_id = 2;
             m.offset = 3;
         }),
         false},
        {"download of file 0", with<user_get_text_file_data_request>([](auto& m) {
             m.text_id = 1;
             m.chunk_size = 4;
         }),
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

struct copied
{
    const char* name;
    std::function<std::string()> make;
    const char* ids;
};

// Fills a request with a different number per field, builds the response or notify from it and
// prints the result as text. Since id is 7, user 9, role 2, text 3 and file 4, two fields swapped
// in the copy would change the string.
template <class Built, class Request>
std::function<std::string()> from_request(std::function<std::string(const Built&)> ids)
{
    return [ids] {
        auto request = std::make_shared<Request>();
        request->id = 7;
        request->user_id = 9;
        // Whether the request has the field is decided at compile time, and the assignment is
        // dropped for types without it, so one helper serves requests of different shapes.
        if constexpr (requires { request->role_id; })
            request->role_id = 2;
        if constexpr (requires { request->text_id; })
            request->text_id = 3;
        if constexpr (requires { request->file_id; })
            request->file_id = 4;
        const Built built(request);
        return std::to_string(built.id) + " " + ids(built);
    };
}

TEST(user_rules, responses_and_notifies_copy_their_request)
{
    const copied rows[] = {
        {"role response", from_request<user_add_role_response, user_add_role_request>([](const auto& m) {
             return std::to_string(m.user_id) + " " + std::to_string(m.role_id);
         }),
         "7 9 2"},
        {"role notify", from_request<user_remove_role_notify, user_remove_role_request>([](const auto& m) {
             // The trailing 0 is the acting user: the constructor takes over the user the request
             // is about, 9, but leaves data_notify::user_id unset for other code to fill.
             return std::to_string(m.user_notify::user_id) + " " + std::to_string(m.role_id) + " " +
                    std::to_string(m.data_notify::user_id);
         }),
         "7 9 2 0"},
        {"profile notify", from_request<user_edit_notify, user_edit_request>([](const auto& m) {
             return std::to_string(m.user_notify::user_id);
         }),
         "7 9"},
        {"text notify", from_request<user_add_text_notify, user_add_text_request>([](const auto& m) {
             return std::to_string(m.user_notify::user_id) + " " + std::to_string(m.text_id);
         }),
         "7 9 3"},
        {"attachment response",
         from_request<user_get_text_file_data_response, user_get_text_file_data_request>([](const auto& m) {
             return std::to_string(m.user_id) + " " + std::to_string(m.text_id) + " " + std::to_string(m.file_id);
         }),
         "7 9 3 4"},
        {"list response", from_request<user_add_whitelist_response, user_add_whitelist_request>([](const auto& m) {
             return std::to_string(m.user_id);
         }),
         "7 9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make(), row.ids);
    }
}

// Trimming happens in validate(), which rewrites name in place. It cuts the ends only, so the
// space inside "a b" stays. A key for one copy is not enough to stop it; with both keys set the
// name is left exactly as given.
TEST(user_rules, attachment_names_are_trimmed_unless_both_copies_are_ciphered)
{
    struct row
    {
        const char* name;
        const char* cipher_key;
        const char* user_cipher_key;
        const char* before;
        const char* after;
    };
    const row rows[] = {
        {"plain", "", "", "  a b ", "a b"},
        {"sender's copy ciphered", "k", "", "  a b ", "a b"},
        {"both ciphered", "k", "u", "  a b ", "  a b "},
        {"white space only", "", "", " \t ", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        user_add_text_file_request request;
        request.cipher_key = r.cipher_key;
        request.user_cipher_key = r.user_cipher_key;
        request.name = r.before;
        // The request is otherwise incomplete, with no user, hash or size, so only the effect on
        // name is checked here.
        request.validate();
        EXPECT_EQ(request.name, r.after);
    }
}

// A frame of the given kind and type around the body bytes.
std::string frame(const char* header, const char* body)
{
    return bytes(header) + bytes(body);
}

TEST(user_rules, reading_tolerates_short_and_long_bodies_and_refuses_wide_numbers)
{
    // Headers for kind 1, area 8, and a two-byte type after cd: 03 f0 is 1008, 0f b3 is 4019 and
    // 0f b1 is 4017. The type decides which class make_data builds.
    const char* add_text = "94 01 08 cd 03 f0 01";
    const char* texts = "94 01 08 cd 0f b3 01";
    const char* data_of_file = "94 01 08 cd 0f b1 01";

    // Gives a null pointer if make_data yields another class, so the blocks below assert on the
    // result before reading fields.
    const auto add_text_with = [&](const char* own) {
        const auto built = make_data(frame(add_text, own));
        return std::dynamic_pointer_cast<user_add_text_request>(built);
    };
    {
        // The strings are named after their positions: element 6 holds "6" and element 10 holds
        // "10". Our own writer puts the same text in both, so only hand-made bytes can show which
        // one is kept.
        SCOPED_TRACE("elements 6 and 10 differ: the later wins");
        const auto request = add_text_with(
            "9b 92 93 91 95 01 07 00 00 05 09 a0 00 01 a0 a0 90 00 a1 36 a0 a1 74 a0 a2 31 30");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->user_cipher_text, "10");
    }
    {
        // 99 announces nine elements, 0 to 8, so the second copy is absent and must not blank the
        // value already read from element 6.
        SCOPED_TRACE("a body ending after element 8 keeps element 6");
        const auto request = add_text_with("99 92 93 91 95 01 07 00 00 05 09 a0 00 01 a0 a0 90 00 a1 36 a0 a1 74");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->user_cipher_text, "6");
        EXPECT_EQ(request->text, "t");
    }
    {
        // Three elements only: the base, files 2 and the cipher key. The hash and the key use the
        // binary form, c4 with a length byte, and are still read as strings; the fields that never
        // arrive keep their empty defaults.
        SCOPED_TRACE("a short body and bin for str");
        const auto request = add_text_with("93 92 93 91 95 01 07 00 00 05 09 c4 02 68 68 00 02 c4 01 6b");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->user_hash, "hh");
        EXPECT_EQ(request->files, 2u);
        EXPECT_EQ(request->cipher_key, "k");
        EXPECT_TRUE(request->text.empty());
    }
    {
        // A complete page request has three elements; the fourth, the string "x", is skipped and
        // the values before it are read as usual.
        SCOPED_TRACE("an extra element after a whole page request");
        const auto built = make_data(frame(texts, "94 93 91 95 01 07 00 00 05 09 a0 03 04 a1 78"));
        const auto request = std::dynamic_pointer_cast<user_get_texts_request>(built);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->direction, 3u);
        EXPECT_EQ(request->text_id, 4u);
    }
    {
        // cd 01 00 is 256, one more than a byte can hold. Reading throws instead of keeping the
        // low byte, which would turn it into direction 0.
        SCOPED_TRACE("direction 256");
        EXPECT_THROW(make_data(frame(texts, "93 93 91 95 01 07 00 00 05 09 a0 cd 01 00 04")), msgpack::type_error);
    }
    {
        // The nine bytes from cf encode 4294967296, one past the 32-bit range. Its low 32 bits are
        // all zero, so a silent cut would give chunk size 0; the error is raised while reading,
        // before valid() could be asked.
        SCOPED_TRACE("chunk size 2^32");
        EXPECT_THROW(
            make_data(frame(data_of_file, "93 92 92 93 91 95 01 07 00 00 05 09 a0 01 02 cf 00 00 00 01 00 00 00 00 00")),
            msgpack::type_error);
    }
}

} // namespace
} // namespace tav
