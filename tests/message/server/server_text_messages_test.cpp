// The server text messages: their bytes, the rules no field list states (cross-field
// validity, name trimming, the ids copied from a request), and reading lists and records.
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/mention_data.h"
#include "message/message_test_util.h"
#include "message/server/server_add_text_file_request.h"
#include "message/server/server_add_text_file_response.h"
#include "message/server/server_add_text_request.h"
#include "message/server/server_edit_text_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_text_file_data_request.h"
#include "message/server/server_get_text_file_data_response.h"
#include "message/server/server_get_text_file_image_response.h"
#include "message/server/server_get_text_file_response.h"
#include "message/server/server_get_text_response.h"
#include "message/server/server_get_texts_request.h"
#include "message/server/server_get_texts_response.h"
#include "message/text_data.h"
#include "../wire_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace tav {
namespace {

using test::body_of;
using test::bytes;
using test::hex;

// The body with the `data` part's timestamp at 0, as the examples show it.
std::string quiet_body(data& message)
{
    // Changes the message it is given, hence the non-const reference. A zero timestamp takes one
    // byte where a current one takes nine, and the fixed offsets in the byte examples count on
    // that.
    message.timestamp = 0;
    return body_of(message);
}

// The first bytes of a body, as hex.
std::string opening(const data& message, std::size_t count)
{
    // `count` is in bytes of the packed body; the hex text returned is about three times as long.
    return hex(body_of(message).substr(0, count));
}

template <class T>
std::shared_ptr<T> from_body(const data& like, const std::string& body)
{
    // Only the header is taken from `like`; its fields play no part. The result is null if the
    // factory builds a class other than `T`, so callers assert on it before they dereference.
    std::string frame;
    message_packer packer(frame);
    data_header(like).msgpack_pack(packer);
    return std::dynamic_pointer_cast<T>(make_data(frame + body));
}

// Holds a body or a slice of one as raw bytes beside its hex form. The unnamed namespace lets the
// server message tests define a struct of the same name without a clash.
struct golden
{
    const char* name;
    std::function<std::string()> make;
    const char* expected;
};

TEST(server_text_messages, bodies_open_as_their_nesting_says)
{
    // Every class level is an array whose first element is the level it derives from, so the
    // opening bytes spell out the inheritance. 98 is the nested part plus seven own fields, and 91
    // a class that adds none. Directly outside the 95 of `data`, requests show 91 while responses
    // and notifies show 92.
    const std::pair<std::shared_ptr<data>, const char*> rows[] = {
        {std::make_shared<server_add_text_request>(), "98 92 91 91 95"},
        {std::make_shared<server_add_text_file_request>(), "9d 92 92 91 91 95"},
        {std::make_shared<server_edit_text_request>(), "96 92 91 91 95"},
        {std::make_shared<server_remove_text_request>(), "91 92 91 91 95"},
        {std::make_shared<server_remove_texts_request>(), "91 91 91 95"},
        {std::make_shared<server_add_text_file_response>(), "92 92 92 91 92 95"},
        {std::make_shared<server_add_text_response>(), "91 92 91 92 95"},
        {std::make_shared<server_add_text_notify>(), "91 92 91 92 95"},
        {std::make_shared<server_edit_text_response>(), "91 92 91 92 95"},
        {std::make_shared<server_edit_text_notify>(), "91 92 91 92 95"},
        {std::make_shared<server_remove_text_response>(), "91 92 91 92 95"},
        {std::make_shared<server_remove_text_notify>(), "91 92 91 92 95"},
        {std::make_shared<server_remove_texts_response>(), "91 91 92 95"},
        {std::make_shared<server_remove_texts_notify>(), "91 91 92 95"},
        {std::make_shared<server_get_text_request>(), "91 92 91 91 95"},
        {std::make_shared<server_get_text_file_request>(), "91 92 92 91 91 95"},
        {std::make_shared<server_get_text_file_image_request>(), "91 92 92 91 91 95"},
        {std::make_shared<server_remove_text_file_request>(), "91 92 92 91 91 95"},
        {std::make_shared<server_remove_text_file_response>(), "91 92 92 91 92 95"},
        {std::make_shared<server_remove_text_file_notify>(), "91 92 92 91 92 95"},
        {std::make_shared<server_get_text_response>(), "92 92 91 92 95"},
        {std::make_shared<server_get_texts_request>(), "92 91 91 95"},
        {std::make_shared<server_get_texts_response>(), "92 91 92 95"},
        {std::make_shared<server_get_text_file_response>(), "92 92 92 91 92 95"},
        {std::make_shared<server_get_text_file_data_request>(), "93 92 92 91 91 95"},
        {std::make_shared<server_get_text_file_data_response>(), "92 92 92 91 92 95"},
        {std::make_shared<server_get_text_file_image_response>(), "92 92 92 91 92 95"},
    };
    for (const auto& [message, expected] : rows) {
        SCOPED_TRACE(typeid(*message).name());
        EXPECT_EQ(message->area, 6);
        // Derives the byte count from the expected text: "98 92 91 91 95" has 14 characters, and
        // (14 + 1) / 3 gives 5.
        EXPECT_EQ(opening(*message, (std::string_view(expected).size() + 1) / 3), expected);
    }
}

TEST(server_text_messages, golden_bytes)
{
    const golden rows[] = {
        {"get_text request, text 5",
         [] {
             server_get_text_request request;
             request.text_id = 5;
             return quiet_body(request);
         },
         "91 92 91 91 95 01 00 00 00 00 05"},
        {"get_text response without a text",
         [] {
             server_get_text_response response;
             // Skips twelve bytes: five array headers, the five `data` values, the status and the
             // text id. What remains is the record, written as nil.
             return quiet_body(response).substr(12);
         }, "c0"},
        {"get_text_file_data request: size, then offset",
         [] {
             server_get_text_file_data_request request;
             // 65536 is the first value that needs four bytes, so the size packs as ce 00 01 00
             // 00. The offset 0a behind it shows the order of the two fields, and the slice starts
             // after six array headers and seven single-byte values.
             request.size = 65'536;
             request.offset = 10;
             return quiet_body(request).substr(13);
         },
         "ce 00 01 00 00 0a"},
        {"image of 40 bytes",
         [] {
             server_get_text_file_image_response response;
             // Forty bytes are past the 31 that a one-byte string header can hold, so the length
             // moves into its own byte: d9 28.
             response.image = std::string(40, 'i');
             return quiet_body(response).substr(14, 3);
         },
         "d9 28 69"},
        {"an empty page", [] {
             server_get_texts_response response;
             return quiet_body(response).substr(10);
         }, "90"},
        {"a page of 16",
         [] {
             server_get_texts_response response;
             // Sixteen is the first count that needs the three-byte array header. Null entries are
             // enough, since only the header is compared.
             response.texts.assign(16, nullptr);
             return quiet_body(response).substr(10, 3);
         },
         "dc 00 10"},
        {"mentions: nil and a mention",
         [] {
             server_add_text_request request;
             // The null mention packs as c0 and keeps its place. The second one is an array of an
             // empty nested part, position 5 and user 7; the a0 after it already belongs to the
             // next field.
             request.mentions = {nullptr, std::make_shared<mention_data>(5, 7)};
             return quiet_body(request).substr(14, 7);
         },
         "92 c0 93 90 05 07 a0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(row.make()), row.expected);
    }
}

TEST(server_text_messages, packed_sizes)
{
    // Exact figures for objects at their defaults, so a change to the size calculation shows up
    // here even if the result is still large enough. The add response and notify nest alike, yet
    // differ by 7.
    const std::pair<std::shared_ptr<data>, std::uint64_t> rows[] = {
        {std::make_shared<server_add_text_request>(), 60},
        {std::make_shared<server_remove_text_request>(), 41},
        {std::make_shared<server_add_text_response>(), 43},
        {std::make_shared<server_add_text_notify>(), 50},
        {std::make_shared<server_add_text_file_response>(), 62},
        {std::make_shared<server_get_text_response>(), 44},
        {std::make_shared<server_get_texts_response>(), 34},
        {std::make_shared<server_get_text_file_data_request>(), 65},
        {std::make_shared<server_remove_text_file_notify>(), 60},
    };
    for (const auto& [message, expected] : rows) {
        SCOPED_TRACE(typeid(*message).name());
        EXPECT_EQ(message->packed_size(), expected);
    }
    // Never below what is packed, for any server class with every field filled.
    for (const auto& row : test::server_layouts()) {
        // Built before the trace is set because the trace takes its name from the object.
        const auto message = row.make_filled();
        SCOPED_TRACE(typeid(*message).name());
        EXPECT_GE(message->packed_size(), body_of(*message).size());
    }
}

TEST(server_text_messages, validity_beyond_the_field_rules)
{
    // Sets no text id, since a new text does not need one. Text and file count are the two things
    // that can make the request worth sending, and one of them is enough.
    const auto add = [](std::string text, std::uint32_t files) {
        server_add_text_request request;
        request.text = std::move(text);
        request.files = files;
        return request.valid();
    };
    // An edit needs more than an add: a text id, a non-zero mask, and content that fits the mask.
    // With mask 1 an empty text passes only if files are named.
    const auto edit = [](std::uint64_t text_id, std::uint32_t mask, std::string text, std::uint32_t files) {
        server_edit_text_request request;
        request.text_id = text_id;
        request.mask = mask;
        request.text = std::move(text);
        request.files = files;
        return request.valid();
    };
    // A text naming that many mentions, the edit's with its mention bit.
    const auto mentioning = [](auto request, std::size_t count) {
        // A text is always given so that the mention count alone decides the verdict.
        request.text = "t";
        // Tells the two request types apart by whether they have `set_mentions`. In a generic
        // lambda the branch not taken is not compiled, so the add request needs neither the setter
        // nor a mask.
        if constexpr (requires { request.set_mentions(true); }) {
            request.text_id = 1;
            request.mask = server_edit_text_request::mask_mentions | server_edit_text_request::mask_text;
        }
        for (std::size_t i = 0; i < count; ++i)
            request.mentions.push_back(std::make_shared<mention_data>(static_cast<std::uint32_t>(i), 7));
        return request.valid();
    };
    // The rows built with this change one argument at a time from an acceptable set. Hash and name
    // must be present, the size above 0, and the upload size no smaller than the size: 5 and 4
    // fail, 5 and 5 pass.
    const auto file = [](std::string hash, std::string name, std::uint64_t size, std::uint64_t upload_size) {
        server_add_text_file_request request;
        request.hash = std::move(hash);
        request.name = std::move(name);
        request.size = size;
        request.upload_size = upload_size;
        return request.valid();
    };
    // Takes both ids and the size, so a zero in the file id or in the size can be tried while the
    // rest stays acceptable.
    const auto data_request = [](std::uint64_t text_id, std::uint64_t file_id, std::uint32_t size) {
        server_get_text_file_data_request request;
        request.text_id = text_id;
        request.text_file_id = file_id;
        request.size = size;
        return request.valid();
    };
    // The verdicts are computed while the table is being filled, so the trace in the loop below
    // covers only the comparison. An exception in one of the calls would end the test without a
    // row name.
    const struct
    {
        const char* name;
        bool valid;
        bool expected;
    } rows[] = {
        {"add: nothing", add("", 0), false},
        {"add: attachments only, no text id", add("", 1), true},
        {"add: a text", add("t", 0), true},
        {"edit: mask 0", edit(1, 0, "t", 0), false},
        {"edit: mask 1, no text, no files", edit(1, 1, "", 0), false},
        {"edit: mask 1, no text, a file", edit(1, 1, "", 1), true},
        {"edit: no text id", edit(0, 4, "t", 0), false},
        {"add: 32 mentions", mentioning(server_add_text_request(), 32), true},
        {"add: 33 mentions", mentioning(server_add_text_request(), 33), false},
        {"edit: 32 mentions", mentioning(server_edit_text_request(), 32), true},
        {"edit: 33 mentions", mentioning(server_edit_text_request(), 33), false},
        {"file: size 0", file("h", "n", 0, 0), false},
        {"file: upload below size", file("h", "n", 5, 4), false},
        {"file: no hash", file("", "n", 5, 5), false},
        {"file: no name", file("h", "", 5, 5), false},
        {"file: upload equal to size", file("h", "n", 5, 5), true},
        {"data: size 0", data_request(1, 1, 0), false},
        {"data: size 1", data_request(1, 1, 1), true},
        {"data: no file id", data_request(1, 0, 1), false},
        {"texts: text id 0", server_get_texts_request().valid(), false},
        {"remove all: always", server_remove_texts_request().valid(), true},
        {"remove all notify: always", server_remove_texts_notify().valid(), true},
        {"remove all response: status 0", server_remove_texts_response().valid(), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.valid, row.expected);
    }
}

TEST(server_text_messages, plain_names_are_trimmed_encrypted_ones_kept)
{
    server_add_text_file_request plain;
    plain.name = " a.txt\t\n";
    // `validate()` changes the object: it strips the leading space and the trailing tab and
    // newline from the name in place. Code that still needs the name as typed has to copy it
    // first.
    plain.validate();
    EXPECT_EQ(plain.name, "a.txt");
    server_add_text_file_request encrypted;
    // A cipher key is what marks the name as encrypted. Its bytes may then look like white space
    // at either end, and removing one would damage the encrypted value.
    encrypted.cipher_key = "k";
    encrypted.name = " a.txt\t\n";
    encrypted.validate();
    EXPECT_EQ(encrypted.name, " a.txt\t\n");
}

TEST(server_text_messages, responses_and_notifies_copy_the_request_ids)
{
    auto file = std::make_shared<server_add_text_file_request>();
    // Two different ids, so that swapping them in the copy would be noticed.
    file->text_id = 3;
    file->text_file_id = 4;
    server_add_text_file_response response(file);
    EXPECT_EQ(response.text_id, 3u);
    EXPECT_EQ(response.text_file_id, 4u);
    EXPECT_TRUE(response.valid());
    // Ids copied from a default request are 0, and a response without ids is refused even though
    // its status reports no error.
    server_add_text_file_response from_zero(std::make_shared<server_add_text_file_request>());
    EXPECT_FALSE(from_zero.valid()) << "ids 0 even with status 0";

    auto text = std::make_shared<server_add_text_request>();
    // The request has no text id yet, so the response made from it is not valid. Once the id is 9,
    // the same construction passes.
    EXPECT_FALSE(server_add_text_response(text).valid()) << "the first answer of a text with attachments";
    text->text_id = 9;
    EXPECT_EQ(server_add_text_notify(text).text_id, 9u);
    EXPECT_TRUE(server_add_text_response(text).valid());

    auto page = std::make_shared<server_get_texts_request>();
    page->text_id = 77;
    server_get_texts_response listed(page);
    // 77 is 4d in hex. An empty page holds no other byte with that value, so finding it would mean
    // that the id had been packed.
    EXPECT_EQ(hex(quiet_body(listed)).find("4d"), std::string::npos) << "a page carries no text id";
}

TEST(server_text_messages, reading_lists_records_and_strings)
{
    // [nil, [[], 5, 7]] and back.
    const auto add = from_body<server_add_text_request>(
        server_add_text_request(), bytes("98 92 91 91 95 01 00 00 00 00 00 00 a0 a0 92 c0 93 90 05 07 a0 a0 00"));
    ASSERT_TRUE(add);
    // Asserted before the entries are indexed. The nil mention still counts, so the real one
    // stands at index 1.
    ASSERT_EQ(add->mentions.size(), 2u);
    EXPECT_FALSE(add->mentions[0]);
    EXPECT_EQ(add->mentions[1]->position, 5u);
    EXPECT_EQ(add->mentions[1]->user_id, 7u);
    // Packs the object again and looks for the same bytes, which shows that the null entry is
    // written back and not dropped as in a ping list.
    EXPECT_NE(hex(body_of(*add)).find("92 c0 93 90 05 07"), std::string::npos);

    // A string sent as bin reads like str and is written back as str.
    const auto image = from_body<server_get_text_file_image_response>(
        server_get_text_file_image_response(), bytes("92 92 92 91 92 95 00 00 00 00 00 00 01 02 c4 02 69 69"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->image, "ii");
    // The last eight characters are the last three bytes. The string came in as c4 02 69 69 and
    // leaves as a2 69 69, so a frame with bin strings is not reproduced byte for byte.
    EXPECT_EQ(hex(body_of(*image)).substr(hex(body_of(*image)).size() - 8), "a2 69 69");

    // [nil, text]: two entries, the first null.
    const auto page = from_body<server_get_texts_response>(
        server_get_texts_response(), bytes("92 91 92 95 00 00 00 00 00 00 92 c0 ") + test::pack(text_data()));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->texts.size(), 2u);
    EXPECT_FALSE(page->texts[0]);
    EXPECT_TRUE(page->texts[1]);

    // A nil record, and a body without it, leave the text null.
    for (const char* body : {"92 92 91 92 95 00 00 00 00 00 00 01 c0", "91 92 91 92 95 00 00 00 00 00 00 01"}) {
        // The first body has nil as its second element, the second has only one element. Both give
        // the same object, valid through its text id 1 alone, so a reader must check `text` before
        // using it.
        const auto one = from_body<server_get_text_response>(server_get_text_response(), bytes(body));
        ASSERT_TRUE(one);
        EXPECT_FALSE(one->text);
        EXPECT_TRUE(one->valid());
    }
    // An integer in the place of the record is neither nil nor an array, and must throw instead of
    // being read as an absent text.
    EXPECT_ANY_THROW(from_body<server_get_text_response>(server_get_text_response(),
                                                         bytes("92 92 91 92 95 00 00 00 00 00 00 01 05")));
    // A position past 32 bits.
    EXPECT_ANY_THROW(from_body<server_add_text_request>(
        server_add_text_request(),
        bytes("98 92 91 91 95 01 00 00 00 00 00 00 a0 a0 91 93 90 cf 00 00 00 01 00 00 00 00 07 a0 a0 00")));

    // 3010 is rebuilt by the factory, though no command answers it.
    server_remove_text_file_request removal;
    // Both ids are set because the rebuilt request is expected to be valid; the round trip has to
    // carry them.
    removal.text_id = 1;
    removal.text_file_id = 2;
    const auto rebuilt = make_data(removal.serialize());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(typeid(*rebuilt), typeid(server_remove_text_file_request));
    EXPECT_TRUE(rebuilt->valid());
}

} // namespace
} // namespace tav
