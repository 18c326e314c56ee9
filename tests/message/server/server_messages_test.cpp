// The server area's messages: the bytes the wire examples fix, and the rules that are not
// read straight off a field list (replaced or widened validity, identifiers copied from the
// request, list emptiness, mask bits, the routing of the listing responses).
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/records.h"
#include "message/server/server_add_role_request.h"
#include "message/server/server_add_token_request.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_role_request.h"
#include "message/server/server_edit_state_request.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_image_response.h"
#include "message/server/server_get_notes_response.h"
#include "message/server/server_get_response.h"
#include "message/server/server_get_role_response.h"
#include "message/server/server_get_roles_response.h"
#include "message/server/server_get_users_response.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/server/server_remove_role_request.h"
#include "message/message_test_util.h"
#include "message/wire_layout.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

namespace tav {
namespace {

using test::body_of;
using test::bytes;
using test::hex;

// A timestamp of today, in milliseconds: above 2^32, so it takes the eight-byte form.
constexpr std::uint64_t now_ms = 0x0000018f12345678ull;

// Pins three of the five values in the innermost `data` array so that the expected bytes are
// fixed. With (1, 7, 5) the array packs as 95 01 07 00 00 05; the two zeros are sender and
// padding, which stay at their defaults. Being a template, it takes objects on the stack as well
// as dereferenced pointers.
template <class T>
void set_common(T& message, std::uint32_t flags, std::uint32_t id, std::uint64_t timestamp)
{
    message.flags = flags;
    message.id = id;
    message.timestamp = timestamp;
}

// Builds the common source for role responses and notifies, which take their request by shared
// pointer. The name stays empty, so the request itself is not valid until a caller sets one; the
// objects made from it do not depend on that.
std::shared_ptr<server_add_role_request> add_role_request(std::uint64_t role_id)
{
    auto request = std::make_shared<server_add_role_request>();
    set_common(*request, 1, 7, 5);
    request->role_id = role_id;
    return request;
}

// Leaves every field but the name at its default, so a row's verdict can only come from the name.
std::shared_ptr<server_join_request> join_named(std::string name)
{
    auto request = std::make_shared<server_join_request>();
    request->name = std::move(name);
    return request;
}

// One byte example: `make` returns raw bytes and `expected` is their hex form, two lower-case
// digits per byte with single spaces. Construction is deferred to the loop so that a failure
// inside `make` is reported under the row's name.
struct golden
{
    const char* name;
    std::function<std::string()> make;
    const char* expected;
};

TEST(server_messages, golden_bytes)
{
    const golden rows[] = {
        {"get request frame",
         [] {
             // Uses `serialize()` and so covers the header too: 94 01 06 cd 0f a0 01 is kind 1,
             // area 6, type 4000 (0x0fa0) and a final 1. In the body the timestamp takes nine
             // bytes, cf and eight digits pairs, because it does not fit in 32 bits.
             server_get_request request;
             set_common(request, 1, 7, now_ms);
             return request.serialize();
         },
         "94 01 06 cd 0f a0 01 91 91 91 95 01 07 00 00 cf 00 00 01 8f 12 34 56 78"},
        {"get response made from the request",
         [] {
             auto request = std::make_shared<server_get_request>();
             set_common(*request, 1, 7, now_ms);
             // The response takes id 7 from the request but not its flags: 01 in the request row
             // becomes 00 here. The 00 after the timestamp is the status and the closing c0 is the
             // absent server record.
             server_get_response response(request);
             // Set by hand so that the expected bytes do not depend on when the test runs.
             response.timestamp = now_ms;
             return response.serialize();
         },
         "94 02 06 cd 0f a0 01 92 91 92 95 00 07 00 00 cf 00 00 01 8f 12 34 56 78 00 c0"},
        {"join request",
         [] {
             // Unset fields still hold their place in the array. Between avatar 02 and the name a3
             // 61 62 63 stand a0 and 00, an empty string and a zero, and the header 96 counts the
             // nested request part plus five fields.
             server_join_request request;
             set_common(request, 1, 7, 5);
             request.avatar = 2;
             request.name = "abc";
             request.platform = 1;
             return body_of(request);
         },
         "96 91 91 95 01 07 00 00 05 02 a0 00 a3 61 62 63 01"},
        {"join response of a failure",
         [] {
             server_join_response response;
             set_common(response, 0, 7, 5);
             // Packs as 08 behind the `data` array. Both records are written as nil (c0 c0) rather
             // than dropped, so a failure has the same element count as a success.
             response.status = data_status::invalid_object;
             return body_of(response);
         },
         "93 91 92 95 00 07 00 00 05 08 c0 c0"},
        {"add role request named A",
         [] {
             // The role id belongs to the nested level, so its 00 comes inside the inner 92 and
             // before the fields of the request itself. 9b counts eleven elements: that nested
             // part, a zero, the name a1 41 and eight more zeros.
             auto request = add_role_request(0);
             request->name = "A";
             return body_of(*request);
         },
         "9b 92 91 91 95 01 07 00 00 05 00 00 a1 41 00 00 00 00 00 00 00 00"},
        {"role response",
         [] {
             // Two trailing values at two levels: 00 is the status beside the `data` array, 05 the
             // role id one level further out.
             server_add_role_response response(add_role_request(5));
             response.timestamp = 5;
             return body_of(response);
         },
         "91 92 91 92 95 00 07 00 00 05 00 05"},
        {"role notify",
         [] {
             // A notify has the same nesting as a response, but the place of the status holds the
             // user id, here 09. The remove notify is built from an add request, which shows that
             // the constructor only needs a request carrying a role id.
             server_remove_role_notify notify(add_role_request(5));
             notify.timestamp = 5;
             notify.user_id = 9;
             return body_of(notify);
         },
         "91 92 91 92 95 00 07 00 00 05 09 05"},
        {"remove role request",
         [] {
             server_remove_role_request request;
             set_common(request, 1, 7, 5);
             request.role_id = 2;
             return body_of(request);
         },
         "91 92 91 91 95 01 07 00 00 05 02"},
        {"edit request opens with an array16",
         [] {
             // Seventeen elements (0x11) exceed the fifteen a one-byte array header can count,
             // hence dc and a two-byte length. Six bytes are enough to see that header and the
             // nesting behind it.
             server_edit_request request;
             set_common(request, 1, 7, 5);
             return body_of(request).substr(0, 6);
         },
         "dc 00 11 91 91 95"},
        {"add token request",
         [] {
             server_add_token_request request;
             set_common(request, 1, 7, 5);
             // 200 is above 127, the largest integer MessagePack stores in a single byte, so it
             // needs the cc prefix: cc c8.
             request.platform = 200;
             request.token = "abc";
             return body_of(request);
         },
         "93 91 91 95 01 07 00 00 05 cc c8 a3 61 62 63"},
        {"image response without pictures",
         [] {
             server_get_image_response response;
             set_common(response, 0, 7, 5);
             return body_of(response);
         },
         "93 91 92 95 00 07 00 00 05 00 a0 a0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Compares text, not raw bytes, so a mismatch prints as readable hex.
        EXPECT_EQ(hex(row.make()), row.expected);
    }
}

// Filled with every field, each class of the area packs within its own size bound.
TEST(server_messages, packed_size_bounds_every_filled_body)
{
    // The user area's rows run through the same check. Kind and type go into the trace because
    // together they tell the rows of one area apart.
    for (const auto rows : {test::server_layouts(), test::user_layouts()}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "kind " << row.kind << ", type " << row.type);
            const auto message = row.make_filled();
            // The size is an upper bound, not an exact count, so only a value below the packed
            // body is an error. Filled objects matter here: strings and lists at their defaults
            // would hide a field that the bound forgets.
            EXPECT_GE(message->packed_size(), body_of(*message).size());
        }
    }
}

// Each row builds one object and states what `valid()` must return. Neighbouring rows sit on both
// sides of a limit, such as 32 and 33 bytes, so moving a limit by one in either direction fails a
// row.
TEST(server_messages, rules_beyond_the_field_lists)
{
    const struct
    {
        const char* name;
        std::function<std::shared_ptr<data>()> make;
        bool valid;
    } rows[] = {
        {"join name of 32 bytes", [] { return join_named(std::string(32, 'n')); }, true},
        {"join name of 33 bytes", [] { return join_named(std::string(33, 'n')); }, false},
        {"join name of 11 three-byte characters",
         [] {
             // Eleven characters of three bytes make 33 bytes. The row is refused although it is
             // far below 32 characters, which shows that the limit counts bytes.
             std::string name;
             for (int i = 0; i < 11; ++i)
                 name += "\xe2\x82\xac";
             return join_named(name);
         },
         false},
        {"join response without a user",
         [] {
             // A success needs both records: with status left at its default, a server without a
             // user is not valid. The next row adds the user and passes.
             auto r = std::make_shared<server_join_response>();
             r->server = std::make_shared<server_data>();
             return r;
         },
         false},
        {"join response with both records",
         [] {
             auto r = std::make_shared<server_join_response>();
             r->server = std::make_shared<server_data>();
             r->user = std::make_shared<user_data>();
             return r;
         },
         true},
        {"add role without a role id", [] { auto r = add_role_request(0); r->name = "A"; return r; }, true},
        {"add role without a name", [] { return add_role_request(0); }, false},
        {"edit role without a mask",
         [] { auto r = std::make_shared<server_edit_role_request>(); r->role_id = 2; return r; }, false},
        {"edit role with mask and role",
         [] {
             // The mask is the only difference from the row before, so the two rows together show
             // that an edit must name at least one changed field.
             auto r = std::make_shared<server_edit_role_request>();
             r->role_id = 2;
             r->mask = server_edit_role_request::mask_visible;
             return r;
         },
         true},
        {"remove role 0", [] { return std::make_shared<server_remove_role_request>(); }, false},
        {"remove role 1",
         [] { auto r = std::make_shared<server_remove_role_request>(); r->role_id = 1; return r; }, false},
        {"remove role 2",
         [] { auto r = std::make_shared<server_remove_role_request>(); r->role_id = 2; return r; }, true},
        {"role response of role 0",
         [] { return std::make_shared<server_add_role_response>(add_role_request(0)); }, false},
        {"role notify of role 0", [] { return std::make_shared<server_add_role_notify>(add_role_request(0)); },
         false},
        {"edit with a description of 256 bytes",
         [] {
             // The description and its mask bit are set together, as an edit that changes the
             // description would send them. 256 bytes pass and 257, in the next row, do not.
             auto r = std::make_shared<server_edit_request>();
             r->mask = server_edit_request::mask_description;
             r->description.assign(256, 'd');
             return r;
         },
         true},
        {"edit with a description of 257 bytes",
         [] {
             auto r = std::make_shared<server_edit_request>();
             r->mask = server_edit_request::mask_description;
             r->description.assign(257, 'd');
             return r;
         },
         false},
        {"edit with only a meaningless mask bit",
         [] { auto r = std::make_shared<server_edit_request>(); r->mask = 1u << 20; return r; }, true},
        {"state edit without a mask", [] { return std::make_shared<server_edit_state_request>(); }, false},
        {"token request with an empty token", [] { return std::make_shared<server_add_token_request>(); }, true},
        {"token request at the token bound",
         [] {
             // Taken from the class constant, so the row follows the limit when it changes. An
             // empty token is accepted by the row above, so the length has an upper limit only.
             auto r = std::make_shared<server_add_token_request>();
             r->token.assign(server_add_token_request::max_token_bytes, 't');
             return r;
         },
         true},
        {"token request past the token bound",
         [] {
             auto r = std::make_shared<server_add_token_request>();
             r->token.assign(server_add_token_request::max_token_bytes + 1, 't');
             return r;
         },
         false},
        {"join with a token at the bound",
         [] {
             // The join request has no limit of its own in these rows; it is held to the constant
             // of the add token request, and the two must stay equal.
             auto r = std::make_shared<server_join_request>();
             r->token.assign(server_add_token_request::max_token_bytes, 't');
             return r;
         },
         true},
        {"join with a token past the bound",
         [] {
             auto r = std::make_shared<server_join_request>();
             r->token.assign(server_add_token_request::max_token_bytes + 1, 't');
             return r;
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // `make` runs here, under the trace, and the temporary pointer keeps the object alive
        // until `valid()` has returned.
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

TEST(server_messages, responses_and_notifies_carry_the_request)
{
    auto request = add_role_request(5);
    // A non-zero padding is needed to tell the two kinds apart below: responses repeat the 32,
    // notifies fall back to 0.
    request->padding = 32;
    // Index order matters. Entries 0 and 1 are responses, 2 and 3 notifies, and the odd ones are
    // the remove classes that must report type 3004 instead of 1007.
    const std::shared_ptr<data> made[] = {std::make_shared<server_add_role_response>(request),
                                          std::make_shared<server_remove_role_response>(request),
                                          std::make_shared<server_add_role_notify>(request),
                                          std::make_shared<server_remove_role_notify>(request)};
    for (const auto& message : made) {
        SCOPED_TRACE(typeid(*message).name());
        EXPECT_EQ(message->id, 7u);
        EXPECT_EQ(message->area, 6);
        // Each keeps its own type, whatever request it was built from.
        EXPECT_EQ(message->type, message == made[1] || message == made[3] ? 3004 : 1007);
        // A notify carries none of the requester's padding.
        EXPECT_EQ(message->padding, message->kind == 3 ? 0 : 32);
        // The request was made with flags 1, which is this flag, so copying the flags wholesale
        // would make a response ask for a response.
        EXPECT_FALSE(message->has_flag(data::flag_response));
        EXPECT_TRUE(message->valid());
    }
    // The array stores base pointers, so the role id is read through the shared role base class.
    // The static casts rely on the fixed positions in `made`.
    EXPECT_EQ(static_cast<const server_role_response&>(*made[0]).role_id, 5u);
    EXPECT_EQ(static_cast<const server_role_notify&>(*made[2]).role_id, 5u);
    EXPECT_EQ(made[0]->kind, 2);
    EXPECT_EQ(made[2]->kind, 3);
}

TEST(server_messages, list_and_record_responses_report_empty)
{
    // Goes through three stages: no record, a record with default id and name, and one with both
    // set. Only the last counts as content.
    server_get_role_response role;
    EXPECT_TRUE(role.empty());
    role.role = std::make_shared<role_data>();
    EXPECT_TRUE(role.empty()) << "a record without id and name counts as none";
    role.role->id = 3;
    role.role->name = "r";
    EXPECT_FALSE(role.empty());

    server_get_users_response users;
    // `total` alone does not make the response non-empty; the list decides. A null entry does
    // count, because the list is then no longer of length zero.
    users.total = 4;
    EXPECT_TRUE(users.empty());
    users.users.push_back(nullptr);
    EXPECT_FALSE(users.empty());

    server_get_roles_response roles;
    EXPECT_TRUE(roles.empty());
    // Contrast with the lists: this response reports itself as not empty even when nothing has
    // been put into it.
    EXPECT_FALSE(server_get_response().empty());
}

TEST(server_messages, mask_bits)
{
    // Each row pairs an accessor, stored as a pointer to member, with the one bit it must read.
    const struct
    {
        std::function<bool(const server_edit_role_request&)> test;
        std::uint32_t bit;
    } role_bits[] = {
        {&server_edit_role_request::has_color, 0x1},       {&server_edit_role_request::has_name, 0x2},
        {&server_edit_role_request::has_permissions, 0x4}, {&server_edit_role_request::has_rank, 0x8},
        {&server_edit_role_request::has_attachment_size, 0x10},
        {&server_edit_role_request::has_private_attachment_size, 0x20},
        {&server_edit_role_request::has_public_attachment_size, 0x40},
        // Against the wire order of their fields: file_size packs after attachments.
        {&server_edit_role_request::has_file_size, 0x80},  {&server_edit_role_request::has_attachments, 0x100},
        {&server_edit_role_request::has_message_size, 0x200}, {&server_edit_role_request::has_visible, 0x400},
    };
    for (const auto& row : role_bits) {
        SCOPED_TRACE(row.bit);
        server_edit_role_request request;
        request.mask = row.bit;
        EXPECT_TRUE(row.test(request));
        // Sets every bit except the row's own. Together with the single-bit case above it proves
        // that the accessor reads exactly that bit and no neighbour.
        request.mask = ~row.bit;
        EXPECT_FALSE(row.test(request));
    }

    server_edit_request edit;
    EXPECT_FALSE(edit.changed());
    // One call writes two things: the value itself, read back by `secret()`, and the mask bit that
    // says the value is present, read back by `has_secret()`.
    edit.set_secret(true);
    EXPECT_TRUE(edit.has_secret());
    EXPECT_TRUE(edit.secret());
    EXPECT_EQ(edit.mask.load(), server_edit_request::mask_secret);
    // Setting it again keeps the mask bit: the bit says the value is carried.
    edit.set_public(true);
    EXPECT_TRUE(edit.has_secret());
    EXPECT_TRUE(edit.is_public());
    // The default response flag has to survive the setters, so they may change only their own
    // flag.
    EXPECT_TRUE(edit.has_flag(data::flag_response));
    // Assigning the mask replaces all earlier bits. Bits 11 and 12 light up the motd and name
    // accessors, and the description accessor must stay off.
    edit.mask = 1u << 11 | 1u << 12;
    EXPECT_TRUE(edit.has_motd());
    EXPECT_TRUE(edit.has_name());
    EXPECT_FALSE(edit.has_description());

    server_edit_state_request state;
    // Here the two halves are set separately: the mask says that the muted state is being edited,
    // the flag carries its new value. An edit that sets the flag but not the mask would not
    // announce the change.
    state.mask = server_edit_state_request::mask_muted;
    state.set_flag(server_edit_state_request::flag_muted, true);
    EXPECT_TRUE(state.has_muted());
    EXPECT_TRUE(state.muted());
}

// Bodies as a peer may send them: shorter lists, records of another length, bin strings.
TEST(server_messages, received_bodies)
{
    // The response level without its enclosing array: id 7, timestamp 5 and status 0. Callers put
    // 92 in front, which makes it the first of two elements, and append the second.
    const std::string response_part = "91 92 95 00 07 00 00 05 00";
    // Joins the two hex strings with no space between them, so the seam reads like 0192. `bytes`
    // therefore has to work on digit pairs and not on space-separated words.
    const auto read = [](const std::string& header, const std::string& body) {
        return make_data(bytes(header + body));
    };

    // A join request of only its avatar.
    const auto join = read("94 01 06 01 01", "92 91 91 95 01 07 00 00 05 05");
    // An assertion, not an expectation, because the next line dereferences the pointer. The cast
    // to a reference then throws if the factory built another class.
    ASSERT_TRUE(join);
    const auto& request = dynamic_cast<const server_join_request&>(*join);
    EXPECT_EQ(request.avatar, 5);
    EXPECT_TRUE(request.name.empty());
    EXPECT_TRUE(request.valid());
    // A name sent as bin.
    const auto bin = read("94 01 06 01 01", "95 91 91 95 01 07 00 00 05 05 a0 00 c4 01 62");
    ASSERT_TRUE(bin);
    EXPECT_EQ(dynamic_cast<const server_join_request&>(*bin).name, "b");
    // cd 01 00 is 256, past what the avatar field takes. It must be refused with a type error and
    // not cut down to 0.
    EXPECT_THROW(read("94 01 06 01 01", "92 91 91 95 01 07 00 00 05 cd 01 00"), msgpack::type_error);

    // A server record of seventeen elements leaves dsa and kem at 0.
    const auto get = read("94 02 06 cd 0f a0 01", "92 " + response_part +
                                                     " dc 00 11 90 00 00 a0 a0 00 00 00 a0 00 00 00 00 a0 00 00 a0");
    ASSERT_TRUE(get);
    const auto& server = dynamic_cast<const server_get_response&>(*get).server;
    ASSERT_TRUE(server);
    EXPECT_EQ(server->dsa, 0);
    EXPECT_TRUE(get->valid());

    // A role list [nil, record]; a role element that is a string is refused.
    const auto roles = read("94 02 06 cd 0f af 01", "92 " + response_part + " 92 c0 93 90 03 00");
    ASSERT_TRUE(roles);
    const auto& list = dynamic_cast<const server_get_roles_response&>(*roles).roles;
    // A nil element keeps its place as a null pointer, so the positions of the records behind it
    // do not shift. Code that walks the list has to check each entry.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0]);
    ASSERT_TRUE(list[1]);
    EXPECT_EQ(list[1]->id, 3u);
    // Type 0x0fad is the response with a single role. a1 61 is the string "a", where a record or
    // nil is expected.
    EXPECT_THROW(read("94 02 06 cd 0f ad 01", "92 " + response_part + " a1 61"), msgpack::type_error);
    // The users list of the listing response stands after `total`.
    EXPECT_THROW(read("94 02 06 cd 0f b4 01", "92 " + response_part + " 90"), msgpack::type_error);
}

// The listing responses, the notes one included, are built from response frames; the
// notify table holds only the change notifies.
TEST(server_messages, routing)
{
    server_get_notes_response notes;
    // A default note is enough, because only the class chosen by the factory is checked
    // afterwards.
    notes.notes.push_back(std::make_shared<note_data>());
    const auto built = make_data(notes.serialize());
    ASSERT_TRUE(built);
    EXPECT_EQ(typeid(*built), typeid(server_get_notes_response));

    // 1, 3 and 4000 are types with a request and a response in this area: join, ping and get. Sent
    // as kind 3 they must not be built.
    for (const std::uint16_t type : {1, 3, 4000, 4029}) {
        SCOPED_TRACE(type);
        std::string frame;
        message_packer packer(frame);
        // The header arguments are type, area, kind and a final 1. On the wire kind comes first
        // and type third, as in 94 02 06 ....
        data_header(type, 6, 3, 1).msgpack_pack(packer);
        EXPECT_THROW(make_data(frame + bytes("91 92 95 00 00 00 00 00 00")), std::runtime_error);
    }
}

} // namespace
} // namespace tav
