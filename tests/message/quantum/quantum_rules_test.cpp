// The rules of the quantum messages that their field lists do not state on their own: rules
// that span fields or replace a base's, the identifiers an answer takes from its request,
// the factory's refusals, the field order of an attachment header and the size bounds.
#include "../area_messages.h"
#include "../message_test_util.h"
#include "../wire_layout.h"

#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/file_data.h"
#include "message/mention_data.h"
#include "message/quantum/quantum_add_text_file_request.h"
#include "message/quantum/quantum_add_text_file_response.h"
#include "message/quantum/quantum_add_text_request.h"
#include "message/quantum/quantum_add_user_request.h"
#include "message/quantum/quantum_add_user_response.h"
#include "message/quantum/quantum_edit_text_request.h"
#include "message/quantum/quantum_fieldless_messages.h"
#include "message/quantum/quantum_get_text_file_data_request.h"
#include "message/quantum/quantum_get_text_file_data_response.h"
#include "message/quantum/quantum_get_text_file_image_response.h"
#include "message/quantum/quantum_get_text_file_response.h"
#include "message/quantum/quantum_get_text_response.h"
#include "message/quantum/quantum_get_texts_request.h"
#include "message/quantum/quantum_get_texts_response.h"
#include "message/quantum/quantum_get_users_response.h"
#include "message/quantum/quantum_messages.h"
#include "message/quantum/quantum_notify.h"
#include "message/quantum/quantum_remove_user_request.h"
#include "message/quantum/quantum_request.h"
#include "message/quantum/quantum_response.h"
#include "message/quantum/quantum_text_file_request.h"
#include "message/quantum/quantum_text_file_response.h"
#include "message/quantum/quantum_text_notify.h"
#include "message/quantum/quantum_text_request.h"
#include "message/quantum/quantum_text_response.h"
#include "message/quantum/quantum_user_notify.h"
#include "message/quantum/quantum_user_request.h"
#include "message/quantum/quantum_user_response.h"

#include <gtest/gtest.h>

#include <functional>

namespace tav {
namespace {

using test::bytes;
using test::error_text;
using test::frame;
using test::hex;

// Builds a list whose entries differ in their first value, 0 to count - 1, and share the second
// value 5. The rows below use it for both sides of the limit: mentions(32) must pass and
// mentions(33) must not.
std::vector<std::shared_ptr<mention_data>> mentions(std::size_t count)
{
    std::vector<std::shared_ptr<mention_data>> list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(std::make_shared<mention_data>(static_cast<std::uint32_t>(i), 5));
    return list;
}

// Returns a maker and not a message, so every call builds a new object and no row can alter the
// message of another. The quantum id is set to 4 before change runs, which lets a row take it away
// again by writing 0.
template <class T>
std::function<std::shared_ptr<data>()> with(std::function<void(T&)> change)
{
    // Captured by value, because the maker is called long after with has returned.
    return [change] {
        auto message = std::make_shared<T>();
        message->quantum_id = 4;
        change(*message);
        return message;
    };
}

TEST(quantum_rules, validity_edges)
{
    // The three helpers that take a change work in layers: with sets the quantum id, the helper
    // fills in a message that is valid as it stands, and the row's change comes last. A row that
    // expects false therefore differs from a valid message only by what its own change does.
    const auto add_text = [](std::function<void(quantum_add_text_request&)> change) {
        return with<quantum_add_text_request>([change](quantum_add_text_request& m) {
            m.text = "hi";
            change(m);
        });
    };
    const auto edit_text = [](std::function<void(quantum_edit_text_request&)> change) {
        // Starts with a nonzero mask and a text, since a request lacking either one is refused:
        // mask 0 fails although the text is still there, and an empty text with no mentions fails
        // although the mask is still 2.
        return with<quantum_edit_text_request>([change](quantum_edit_text_request& m) {
            m.text_id = 9;
            m.mask = 2;
            m.text = "hi";
            change(m);
        });
    };
    const auto attachment = [](std::function<void(quantum_add_text_file_request&)> change) {
        // The two sizes start out equal at 10, and an upload size of 9 is refused. The row with
        // size 0 also sets the upload size to 0, so the sizes still agree and the zero itself is
        // what gets refused. The blanks around the name are accepted.
        return with<quantum_add_text_file_request>([change](quantum_add_text_file_request& m) {
            m.hash = "h";
            m.name = " a.txt ";
            m.size = 10;
            m.upload_size = 10;
            change(m);
        });
    };
    // Both ids are filled in, so the chunk size alone decides the result: 0 is refused and 1 is
    // enough.
    const auto download = [](std::uint32_t chunk_size) {
        return with<quantum_get_text_file_data_request>([chunk_size](quantum_get_text_file_data_request& m) {
            m.text_id = 2;
            m.file_id = 3;
            m.chunk_size = chunk_size;
        });
    };
    const struct
    {
        const char* name;
        // Holds a maker, so the message is built inside the loop, under the trace that names its
        // row.
        std::function<std::shared_ptr<data>()> make;
        bool valid;
    } rows[] = {
        {"add text: a text, no text id", add_text([](auto&) {}), true},
        {"add text: no quantum", add_text([](auto& m) { m.quantum_id = 0; }), false},
        {"add text: nothing to post", add_text([](auto& m) { m.text.clear(); }), false},
        {"add text: files only", add_text([](auto& m) { m.text.clear(), m.files = 1; }), true},
        {"add text: one mention only", add_text([](auto& m) { m.text.clear(), m.mentions = mentions(1); }), true},
        {"add text: 32 mentions", add_text([](auto& m) { m.mentions = mentions(32); }), true},
        {"add text: 33 mentions", add_text([](auto& m) { m.mentions = mentions(33); }), false},
        {"edit text: a text", edit_text([](auto&) {}), true},
        {"edit text: mask 0", edit_text([](auto& m) { m.mask = 0; }), false},
        {"edit text: no text id", edit_text([](auto& m) { m.text_id = 0; }), false},
        {"edit text: nothing", edit_text([](auto& m) { m.text.clear(); }), false},
        {"edit text: 32 mentions", edit_text([](auto& m) { m.mentions = mentions(32); }), true},
        {"edit text: 33 mentions", edit_text([](auto& m) { m.mentions = mentions(33); }), false},
        {"attachment: size 10, upload 10, no text or file id", attachment([](auto&) {}), true},
        {"attachment: upload 9", attachment([](auto& m) { m.upload_size = 9; }), false},
        {"attachment: size 0", attachment([](auto& m) { m.size = 0, m.upload_size = 0; }), false},
        {"attachment: no hash", attachment([](auto& m) { m.hash.clear(); }), false},
        {"attachment: no name", attachment([](auto& m) { m.name.clear(); }), false},
        {"attachment: no quantum", attachment([](auto& m) { m.quantum_id = 0; }), false},
        {"download: chunk 0", download(0), false},
        {"download: chunk 1", download(1), true},
        {"join: no member named", with<quantum_add_user_request>([](auto&) {}), true},
        {"join: no quantum", with<quantum_add_user_request>([](auto& m) { m.quantum_id = 0, m.user_id = 3; }), false},
        {"leave: no member named", with<quantum_remove_user_request>([](auto&) {}), true},
        {"page: no text, direction 0", with<quantum_get_texts_request>([](auto&) {}), true},
        {"page: no quantum", with<quantum_get_texts_request>([](auto& m) { m.quantum_id = 0; }), false},
        {"get text: no text id", with<quantum_get_text_request>([](auto&) {}), false},
        {"file: no file id", with<quantum_get_text_file_request>([](auto& m) { m.text_id = 2; }), false},
        {"ping: a quantum", with<quantum_ping_request>([](auto&) {}), true},
        {"ping: no quantum", with<quantum_ping_request>([](auto& m) { m.quantum_id = 0; }), false},
    };
    for (const auto& row : rows) {
        // The rows share one expectation line, so the trace is what tells which of them failed.
        // EXPECT_EQ lets the loop go on to the remaining rows.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

// Checks one pair: fills a request with identifiers, constructs the answer from it and compares
// what arrived. The requires tests let one body serve classes with different fields, as a branch
// for a field the class lacks is dropped at compile time.
template <class Answer, class Request>
void copies()
{
    // Type 3006 has no request class: its answers are made from a plain quantum request.
    std::shared_ptr<Request> request;
    // The choice has to be made with if constexpr, since the call without arguments would not
    // compile for a request class that needs its type passed in.
    if constexpr (std::is_default_constructible_v<Request>)
        request = std::make_shared<Request>();
    else
        request = std::make_shared<Request>(Answer::message_type);
    // The values 7, 64, 5, 9, 11 and 14 all differ, so an answer that puts one identifier in the
    // place of another fails the comparison.
    request->id = 7;
    request->padding = 64;
    request->quantum_id = 5;
    if constexpr (requires { request->text_id; })
        request->text_id = 9;
    if constexpr (requires { request->file_id; })
        request->file_id = 11;
    if constexpr (requires { request->user_id; })
        request->user_id = 14;
    const Answer answer(request);
    // Names the answer in failure output, which is needed because every pair runs through these
    // same lines.
    SCOPED_TRACE(test::text_of(answer));
    EXPECT_EQ(answer.id, 7u);
    // A notify carries none of the requester's padding.
    EXPECT_EQ(answer.padding, answer.kind == code(data_kind::notify) ? 0 : 64);
    EXPECT_EQ(answer.kind, code(Answer::message_kind));
    EXPECT_EQ(answer.area, code(data_area::quantum));
    EXPECT_EQ(answer.type, code(Answer::message_type));
    EXPECT_EQ(answer.quantum_id, 5u);
    // Asks only whether the answer has the field. An answer with a text id or file id must
    // therefore be paired with a request that supplies one, or the expected 9 or 11 cannot arrive.
    if constexpr (requires { answer.text_id; }) {
        EXPECT_EQ(answer.text_id, 9u);
    }
    if constexpr (requires { answer.file_id; }) {
        EXPECT_EQ(answer.file_id, 11u);
    }
    // Unlike the two checks above, this one also requires the field on the request, so an answer
    // with a user id of its own may be paired with a request that has none.
    if constexpr (requires { answer.user_id; request->user_id; }) {
        EXPECT_EQ(answer.user_id, 14u);
    }
    // With all identifiers supplied and the status left as constructed, the answer has to be valid
    // without further work.
    EXPECT_TRUE(answer.valid());
}

// The first part runs copies over pairs of answer and request; the second shows what happens when
// the request lacks an identifier.
TEST(quantum_rules, answers_carry_the_request_identifiers)
{
    // Each entry is a separate instantiation of copies, and all have the type void(), so they fit
    // in one list of function pointers. A new answer class is covered by adding it with the
    // request it is made from.
    for (const auto check : {
             copies<quantum_ping_response, quantum_ping_request>,
             copies<quantum_remove_response, quantum_remove_request>,
             copies<quantum_remove_notify, quantum_remove_request>,
             copies<quantum_remove_texts_response, quantum_request>,
             copies<quantum_remove_texts_notify, quantum_request>,
             copies<quantum_add_text_response, quantum_add_text_request>,
             copies<quantum_add_text_notify, quantum_add_text_request>,
             copies<quantum_edit_text_response, quantum_edit_text_request>,
             copies<quantum_edit_text_notify, quantum_edit_text_request>,
             copies<quantum_remove_text_response, quantum_remove_text_request>,
             copies<quantum_remove_text_notify, quantum_remove_text_request>,
             copies<quantum_get_text_response, quantum_get_text_request>,
             copies<quantum_get_texts_response, quantum_get_texts_request>,
             copies<quantum_add_text_file_response, quantum_add_text_file_request>,
             copies<quantum_get_text_file_response, quantum_get_text_file_request>,
             copies<quantum_get_text_file_data_response, quantum_get_text_file_data_request>,
             copies<quantum_get_text_file_image_response, quantum_get_text_file_image_request>,
             copies<quantum_add_user_response, quantum_add_user_request>,
             copies<quantum_add_user_notify, quantum_add_user_request>,
             copies<quantum_get_users_response, quantum_get_users_request>,
             copies<quantum_remove_user_response, quantum_remove_user_request>,
             copies<quantum_remove_user_notify, quantum_remove_user_request>,
         })
        check();

    // A response made for a request without the ids it needs is not valid; status refuses too.
    auto file_request = std::make_shared<quantum_get_text_file_request>();
    // The file id is left unset while the quantum and text ids are given, so the missing file id
    // is what makes the answer invalid.
    file_request->quantum_id = 1;
    file_request->text_id = 3;
    EXPECT_FALSE(quantum_get_text_file_response(file_request).valid());
    // A join request may leave the member out and still be valid, as validity_edges shows, but its
    // response may not. Whoever answers such a request has to fill in user_id, as done below,
    // before the response passes.
    auto join = std::make_shared<quantum_add_user_request>();
    join->quantum_id = 4;
    quantum_add_user_response joined(join);
    EXPECT_FALSE(joined.valid());
    joined.user_id = 2;
    EXPECT_TRUE(joined.valid());
    // The identifiers are complete by now, so the refusal comes from the status alone.
    joined.status = data_status::invalid_access;
    EXPECT_FALSE(joined.valid());
}

TEST(quantum_rules, edit_text_mask_setters)
{
    quantum_edit_text_request request;
    request.set_text(true);
    request.set_urgent(true);
    EXPECT_TRUE(request.has_text());
    EXPECT_TRUE(request.has_urgent());
    EXPECT_FALSE(request.has_mentions());
    EXPECT_FALSE(request.has_reserved());
    // 0xa is 2 + 8, two separate bits for the two flags set above. The second setter must add its
    // bit and keep the first; overwriting the mask would leave only one of them.
    EXPECT_EQ(request.mask.load(), 0xau);
    request.set_text(false);
    request.set_urgent(false);
    // Clearing both flags has to bring the mask back to no changes, the state in which an edit
    // request is refused.
    EXPECT_FALSE(request.has_changes());
}

// The pairs the catalogue leaves out are refused before their body is read.
TEST(quantum_rules, factory_refuses_the_pairs_it_leaves_out)
{
    // The frame arguments are kind, area, type and body; kinds 1, 2 and 3 give a request, a
    // response and a notify here. The byte 90 is an empty MessagePack array, so the body has no
    // fields, and the expected text names the refused pair.
    EXPECT_EQ(error_text(frame(1, 9, 3006, bytes("90"))), "Invalid: quantum_remove_texts_request_1");
    EXPECT_EQ(error_text(frame(2, 9, 3006, bytes("90"))), "Invalid: quantum_remove_texts_response_1");
    EXPECT_EQ(error_text(frame(3, 9, 4020, bytes("90"))), "Invalid: quantum_get_users_notify_1");
    EXPECT_EQ(error_text(frame(3, 9, 3, bytes("90"))), "Invalid: quantum_ping_notify_1");
    // Counterpart to the refusals: type 3006 is accepted as a notify, even with the same empty
    // body. The ASSERT stops the test on a null result, before the pointer is dereferenced.
    const auto notify = make_data(frame(3, 9, 3006, bytes("90")));
    ASSERT_TRUE(notify);
    // Compares the dynamic type exactly, so a message of a more general class would not pass.
    EXPECT_EQ(typeid(*notify), typeid(quantum_remove_texts_notify));
}

// The preview's digest comes tenth: a body written with it beside the image is refused
// where the old order puts a byte string in place of a number.
TEST(quantum_rules, attachment_header_order)
{
    // The fields not set here are written as single zero bytes. Those that matter get short,
    // distinct values, so their places can be read from the bytes.
    quantum_add_text_file_request sent;
    sent.quantum_id = 4;
    sent.hash = "h";
    sent.image = "img";
    sent.image_hash = "ih";
    sent.name = "a";
    sent.size = 3;
    sent.width = 5;
    sent.upload_size = 3;
    const std::string body = test::body_of(sent);
    // The last 8 bytes read as name "a" (a1 61), size 3, width 5, image_hash "ih" (a2 69 68) and
    // upload_size 3. This places the digest between width and upload_size.
    EXPECT_EQ(hex(body.substr(body.size() - 8)), "a1 61 03 05 a2 69 68 03");

    // hash, height, image, image_hash, image_height, ...: element 4 is a string where a
    // number belongs.
    const std::size_t own_bytes = 18;
    // Cuts off the one-byte array header in front and the own fields behind, which leaves the
    // encoded base part to be reused unchanged.
    const std::string base = body.substr(1, body.size() - 1 - own_bytes);
    // 9c opens an array of twelve elements again: the base part and the eleven own fields. The
    // values are the same as in sent, with only "ih" moved up behind the image, so the order is
    // the sole difference from a good body.
    const std::string wrong = bytes("9c") + base + bytes("a1 68 00 a3 69 6d 67 a2 69 68 00 00 00 a1 61 03 05 03");
    EXPECT_THROW(make_data(frame(1, 9, 1009, wrong)), msgpack::type_error);
}

// One expected encoding. The header and the start of the body are hex text, turned into bytes
// before the comparison; packed_size must match exactly, not merely as an upper limit.
struct golden
{
    const char* name;
    std::function<std::shared_ptr<data>()> make;
    const char* header;
    const char* body_start;
    std::uint64_t packed_size;
};

// Pins the encoding of messages made without setting any field. In the headers, 94 opens an array
// of four that begins with kind, area and type. Type 3 fits in one byte, while 3000 is written as
// cd 0b b8, so header lengths differ between rows. In body_start a byte 9x opens an array of x
// elements, and a run of them shows how deep the base parts are nested.
TEST(quantum_rules, frames_and_size_figures)
{
    const golden rows[] = {
        {"ping response", [] { return std::make_shared<quantum_ping_response>(); }, "94 02 09 03 01", "91 92 92 95",
         42},
        {"remove response", [] { return std::make_shared<quantum_remove_response>(); }, "94 02 09 cd 0b b8 01",
         "91 92 92 95", 42},
        {"remove-texts response",
         [] { return std::make_shared<quantum_remove_texts_response>(); },
         "94 02 09 cd 0b be 01", "91 92 92 95", 42},
        {"add-user notify", [] { return std::make_shared<quantum_add_user_notify>(); }, "94 03 09 cd 03 f4 01",
         "91 92 92 92 95", 59},
        {"get-text-file-image response", [] { return std::make_shared<quantum_get_text_file_image_response>(); },
         "94 02 09 cd 0f b2 01", "92 92 92 92 92 95", 63},
        {"remove-text request", [] { return std::make_shared<quantum_remove_text_request>(); },
         "94 01 09 cd 0b bd 01", "91 92 92 91 95", 50},
        {"text response", [] { return std::make_shared<quantum_edit_text_response>(); }, "94 02 09 cd 07 d6 01",
         "91 92 92 92 95", 52},
        {"text notify", [] { return std::make_shared<quantum_add_text_notify>(); }, "94 03 09 cd 03 f0 01",
         "91 92 92 92 95", 59},
        {"get-text-file response without a record", [] { return std::make_shared<quantum_get_text_file_response>(); },
         "94 02 09 cd 0f b9 01", "92 92 92 92 92 95", 63},
        {"add-text request, empty", [] { return std::make_shared<quantum_add_text_request>(); },
         "94 01 09 cd 03 f0 01", "96 92 92 91 95", 67},
        {"add-text-file request, empty", [] { return std::make_shared<quantum_add_text_file_request>(); },
         "94 01 09 cd 03 f1 01", "9c 92 92 92 91 95", 107},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = row.make();
        const std::string frame_bytes = message->serialize();
        const std::string header = bytes(row.header);
        // Only as many bytes as the row lists are compared. If the frame is shorter, substr
        // returns what there is, and the row fails with a readable difference.
        EXPECT_EQ(hex(frame_bytes.substr(0, header.size())), hex(header));
        const std::string start = bytes(row.body_start);
        // Looks at the opening array headers only, which catches a changed number of fields or a
        // changed nesting without fixing the values that follow.
        EXPECT_EQ(hex(test::body_of(*message).substr(0, start.size())), hex(start));
        EXPECT_EQ(message->packed_size(), row.packed_size);
    }
}

// Every class of the table, all fields filled: its size bound covers what it writes.
TEST(quantum_rules, packed_size_bounds_every_body)
{
    // Takes its classes from the table behind quantum_layouts, so a class added there is checked
    // here with no change to this test.
    for (const auto& row : test::quantum_layouts()) {
        const auto message = row.make_filled();
        SCOPED_TRACE(test::text_of(*message));
        // The figure may be larger than the body but not smaller, which is why this is GE, while
        // the golden rows above ask for equality.
        EXPECT_GE(message->packed_size(), test::body_of(*message).size());
    }
}

} // namespace
} // namespace tav
