// The channel area's messages: the bytes their bodies open with, the catalogue the factory
// builds, validity at the limits, the constructors that carry a request's identity, and the
// mask and flag accessors.
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_edit_request.h"
#include "message/channel/channel_edit_state_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "message/channel/channel_get_image_response.h"
#include "message/channel/channel_get_response.h"
#include "message/channel/channel_get_rooms_response.h"
#include "message/channel/channel_messages.h"
#include "message/area_messages.h"
#include "message/data_factory.h"
#include "message/data_header.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <utility>

namespace tav {
namespace {

using test::body_of;
using test::bytes;
using test::hex;
using test::maker;
using test::plain;
using test::stamped;

// In msgpack a byte 9x opens an array of x elements, so each prefix spells the nesting from the
// leaf class inwards. A class packs its base part as its first element and its own fields after
// it.
TEST(channel_messages, bodies_open_with_their_nesting)
{
    // The add request's 9c is twelve elements: the base part and eleven fields. Role and user
    // messages have one more 92 than the plain channel ones, for the level that pairs the channel
    // part with the second id. The closing 95 is the innermost part, whose five values are flags,
    // id, sender, padding and timestamp.
    test::expect_openings({
        {"add request", plain<channel_add_request>(), "9c 92 91 95"},
        {"edit request", plain<channel_edit_request>(), "9d 92 91 95"},
        {"edit_state request", plain<channel_edit_state_request>(), "93 92 91 95"},
        {"remove request", plain<channel_remove_request>(), "91 92 91 95"},
        {"get request", plain<channel_get_request>(), "91 92 91 95"},
        {"get_image request", plain<channel_get_image_request>(), "91 92 91 95"},
        {"get_rooms request", plain<channel_get_rooms_request>(), "91 92 91 95"},
        {"add_role request", plain<channel_add_role_request>(), "91 92 92 91 95"},
        {"remove_role request", plain<channel_remove_role_request>(), "91 92 92 91 95"},
        {"add_user request", plain<channel_add_user_request>(), "91 92 92 91 95"},
        {"remove_user request", plain<channel_remove_user_request>(), "91 92 92 91 95"},
        {"add response", plain<channel_add_response>(), "91 92 92 95"},
        {"edit response", plain<channel_edit_response>(), "91 92 92 95"},
        {"edit_state response", plain<channel_edit_state_response>(), "91 92 92 95"},
        {"remove response", plain<channel_remove_response>(), "91 92 92 95"},
        {"add_role response", plain<channel_add_role_response>(), "91 92 92 92 95"},
        {"remove_role response", plain<channel_remove_role_response>(), "91 92 92 92 95"},
        {"add_user response", plain<channel_add_user_response>(), "91 92 92 92 95"},
        {"remove_user response", plain<channel_remove_user_response>(), "91 92 92 92 95"},
        {"get response", plain<channel_get_response>(), "92 92 92 95"},
        {"get_image response", plain<channel_get_image_response>(), "92 92 92 95"},
        {"get_rooms response", plain<channel_get_rooms_response>(), "92 92 92 95"},
        {"add notify", plain<channel_add_notify>(), "91 92 92 95"},
        {"edit notify", plain<channel_edit_notify>(), "91 92 92 95"},
        {"remove notify", plain<channel_remove_notify>(), "91 92 92 95"},
    });
}

// Pins complete bodies rather than openings, so a field that moves, disappears or changes its
// encoding shows up here. Only the fields a row sets differ from the defaults; id 7 and timestamp
// 300 come from the shared helper.
TEST(channel_messages, whole_bodies)
{
    const struct
    {
        const char* name;
        maker make;
        const char* body;
    } rows[] = {
        {"get request",
         [] {
             // Read from the inside out, the expected bytes are flags 01, id 07, sender 00,
             // padding 00 and timestamp cd 01 2c (300 as a 16-bit integer), then channel 05 one
             // level up.
             auto request = stamped<channel_get_request>();
             request->channel_id = 5;
             return request;
         },
         "91 92 91 95 01 07 00 00 cd 01 2c 05"},
        {"add_user request",
         [] {
             auto request = stamped<channel_add_user_request>();
             request->channel_id = 5;
             // 200 is above 127, the largest value that fits in a single msgpack byte, so it packs
             // as cc c8 while channel 5 stays one byte.
             request->user_id = 200;
             return request;
         },
         "91 92 92 91 95 01 07 00 00 cd 01 2c 05 cc c8"},
        {"get response without a channel", plain<channel_get_response>(), "92 92 92 95 00 07 00 00 cd 01 2c 00 00 c0"},
        {"get response with a channel",
         [] {
             auto response = stamped<channel_get_response>();
             response->channel_id = 5;
             // A default channel_data has 21 elements. The short array form ends at 15, so the
             // record opens with dc 00 15 instead of a 9x byte. Without a channel the same slot
             // holds c0, as the row above shows.
             response->channel = std::make_shared<channel_data>();
             return response;
         },
         "92 92 92 95 00 07 00 00 cd 01 2c 00 05 dc 00 15 90 00 00 00 a0 a0 a0 00 00 00 00 00 a0 00 90 90 00 90 "
         "a0 00 00"},
        {"get_rooms response with a room and a null entry",
         [] {
             auto response = stamped<channel_get_rooms_response>();
             response->channel_id = 5;
             // The null entry is packed as c0 and still counts: the list opens with 92 for two
             // elements, and the default room follows as dc 00 17, an array of 23.
             response->rooms = {std::make_shared<room_data>(), nullptr};
             return response;
         },
         "92 92 92 95 00 07 00 00 cd 01 2c 00 05 92 dc 00 17 90 00 00 00 00 a0 a0 00 00 00 00 00 a0 00 00 00 00 "
         "00 00 a0 a0 00 00 c0"},
        {"get_image response",
         [] {
             auto response = stamped<channel_get_image_response>();
             // The two image bytes go out as a msgpack string, a2 for length two and then the raw
             // bytes. The 00 before it is the channel id, left at its default.
             response->image = "\x01\x02";
             return response;
         },
         "92 92 92 95 00 07 00 00 cd 01 2c 00 00 a2 01 02"},
        {"edit_state request",
         [] {
             auto request = stamped<channel_edit_state_request>();
             request->channel_id = 5;
             request->mask = 3;
             // 300 is packed as cd 01 2c here and also as the timestamp earlier in the same body;
             // the mask byte 03 stands between channel 05 and this value.
             request->last_read_id = 300;
             return request;
         },
         "93 92 91 95 01 07 00 00 cd 01 2c 05 03 cd 01 2c"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row's maker runs only here, inside the trace scope, so a failure names the row it
        // belongs to.
        EXPECT_EQ(hex(body_of(*row.make())), row.body);
    }

    // The frame's header names kind, area, type and version in their shortest forms.
    EXPECT_EQ(hex(stamped<channel_get_request>()->serialize()).substr(0, 20), "94 01 01 cd 0f a0 01");
}

// The factory builds exactly the catalogue's 25 leaves; any other pair is unknown, before
// the body is looked at.
TEST(channel_messages, factory_builds_the_catalogue_only)
{
    // Pairs are kind, then type. Eleven types are served both as requests (1) and as responses
    // (2), and three as notifies (3), which gives the 25.
    const std::set<std::pair<std::uint16_t, std::uint16_t>> catalogue = {
        {1, 1000}, {1, 1007}, {1, 1012}, {1, 2000}, {1, 2005}, {1, 3000}, {1, 3004}, {1, 3007}, {1, 4000},
        {1, 4011}, {1, 4023}, {2, 1000}, {2, 1007}, {2, 1012}, {2, 2000}, {2, 2005}, {2, 3000}, {2, 3004},
        {2, 3007}, {2, 4000}, {2, 4011}, {2, 4023}, {3, 1000}, {3, 2000}, {3, 3000}};
    // Collecting into a set makes the comparison independent of the order of the routing rows. It
    // also folds a repeated pair into one; the walk over all areas in factory_test.cpp compares
    // the rows with each other for that.
    std::set<std::pair<std::uint16_t, std::uint16_t>> routed;
    for (const auto& row : channel_routes())
        routed.insert({row.kind, row.type});
    EXPECT_EQ(routed, catalogue);

    // Area 1 is fixed here. The header's constructor takes type, area, kind, version, while the
    // wire order is kind, area, type, version, so the arguments must not be arranged to match the
    // bytes.
    const auto frame = [](std::uint16_t kind, std::uint16_t type, std::uint16_t version, const std::string& body) {
        std::string out;
        message_packer packer(out);
        data_header(type, 1, kind, version).msgpack_pack(packer);
        return out + body;
    };
    // Turns the outcome into text, so that a frame accepted by mistake fails as "no error" against
    // the expected message. Only runtime_error is caught: a msgpack type_error derives from
    // bad_cast and would escape and fail the test.
    const auto refusal = [](const std::string& frame_bytes) -> std::string {
        try {
            make_data(frame_bytes);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    // Each text is put together from the header: area, type, kind and version. The two rows for
    // type 1007 differ only in version, and the suffix follows it from _1 to _2.
    const struct
    {
        std::uint16_t kind;
        std::uint16_t type;
        std::uint16_t version;
        const char* text;
    } rows[] = {
        {1, 4001, 1, "Invalid: channel_get_blacklist_request_1"},
        {3, 1007, 1, "Invalid: channel_add_role_notify_1"},
        {3, 1007, 2, "Invalid: channel_add_role_notify_2"},
        {3, 2005, 1, "Invalid: channel_edit_state_notify_1"},
        {3, 4000, 1, "Invalid: channel_get_notify_1"},
        {1, 1004, 1, "Invalid: channel_add_file_request_1"},
        {2, 3002, 1, "Invalid: channel_remove_file_response_1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The first body is a well-formed get request with id 7 and channel 5, the second a bare
        // nil. Getting the same text for both shows that the refusal depends on the header alone.
        EXPECT_EQ(refusal(frame(row.kind, row.type, row.version, bytes("91 92 91 95 01 07 00 00 00 05"))), row.text);
        EXPECT_EQ(refusal(frame(row.kind, row.type, row.version, bytes("c0"))), row.text);
    }

    // A catalogue pair with a nil body builds nothing; the header's version is not kept.
    EXPECT_EQ(make_data(frame(1, 4000, 1, bytes("c0"))), nullptr);
    // The header says version 2, yet the message built from it reports its class's own version, 1.
    const auto built = make_data(frame(1, 4000, 2, bytes("91 92 91 95 01 07 00 00 00 05")));
    // Must be an ASSERT: the lines after it dereference the pointer, and an EXPECT would let them
    // run on null.
    ASSERT_TRUE(built);
    EXPECT_EQ(built->version, 1);
    // The static_cast relies on the pair (1, 4000) being routed to channel_get_request; nothing
    // checks the type at run time.
    EXPECT_EQ(static_cast<const channel_get_request&>(*built).channel_id, 5u);
}

// One-byte characters, so the count given is also the size in bytes that the limits are measured
// in.
std::string repeat(std::size_t n)
{
    return std::string(n, 'n');
}

// The helpers below return makers whose remaining fields are acceptable, so that each row's
// verdict turns on the value its name mentions.
TEST(channel_messages, validity_at_the_limits)
{
    const auto add = [](std::string name, std::string description, std::uint64_t channel_id) -> maker {
        // Captures by copy because the maker runs later, in the loop at the end of the test, when
        // this lambda's parameters no longer exist. The other helpers depend on the same thing.
        return [=] {
            auto request = std::make_shared<channel_add_request>();
            request->name = name;
            request->description = description;
            request->channel_id = channel_id;
            return request;
        };
    };
    const auto edit = [](std::uint32_t mask, std::string name, std::string description,
                         std::uint64_t channel_id) -> maker {
        return [=] {
            auto request = std::make_shared<channel_edit_request>();
            request->mask = mask;
            request->name = name;
            request->description = description;
            request->channel_id = channel_id;
            // Category, glyph and colour are filled in whatever the mask says. With mask 0 the
            // request is therefore refused for the mask itself, not for a lack of values.
            request->category = "c";
            request->glyph = "g";
            request->color = 3;
            return request;
        };
    };
    // Leaves last_read_id at its default, so the rows depend on the mask and the channel alone.
    const auto state = [](std::uint32_t mask, std::uint64_t channel_id) -> maker {
        return [=] {
            auto request = std::make_shared<channel_edit_state_request>();
            request->mask = mask;
            request->channel_id = channel_id;
            return request;
        };
    };
    // Both ids are required: the rows set one of them to 0 at a time, and either zero makes the
    // request invalid.
    const auto role = [](std::uint64_t channel_id, std::uint64_t role_id) -> maker {
        return [=] {
            auto request = std::make_shared<channel_add_role_request>();
            request->channel_id = channel_id;
            request->role_id = role_id;
            return request;
        };
    };
    // The same two-id check for the user side, made on a removal where the role helper uses an
    // addition.
    const auto member = [](std::uint64_t channel_id, std::uint64_t user_id) -> maker {
        return [=] {
            auto request = std::make_shared<channel_remove_user_request>();
            request->channel_id = channel_id;
            request->user_id = user_id;
            return request;
        };
    };
    const auto answered = [](std::uint8_t status) -> maker {
        return [=] {
            // The response is made from a request with both ids set, so that status is the only
            // thing left to make it invalid. Status 0 passes and 3 does not.
            auto request = std::make_shared<channel_add_user_request>();
            request->channel_id = 5;
            request->user_id = 9;
            auto response = std::make_shared<channel_add_user_response>(request);
            response->status = static_cast<data_status>(status);
            return response;
        };
    };
    // Limits come in pairs, the last accepted size and the first refused one: 128 and 129 bytes
    // for a name, 256 and 257 for a description. An edit checks name and description even when its
    // mask selects only the colour, so an empty name is refused there too. An add request accepts
    // channel id 0 as well as 5.
    const struct
    {
        const char* name;
        maker make;
        bool valid;
    } rows[] = {
        {"add: name of 128 bytes", add(repeat(128), "", 0), true},
        {"add: name of 129 bytes", add(repeat(129), "", 0), false},
        {"add: empty name", add("", "", 0), false},
        {"add: description of 256 bytes", add("n", repeat(256), 0), true},
        {"add: description of 257 bytes", add("n", repeat(257), 0), false},
        {"add: any channel id", add("n", "", 5), true},
        {"edit: every field but the mask", edit(0, "n", "d", 5), false},
        {"edit: colour only", edit(channel_edit_request::mask_color, "n", "", 5), true},
        {"edit: colour only, empty name", edit(channel_edit_request::mask_color, "", "", 5), false},
        {"edit: colour only, description of 257 bytes", edit(channel_edit_request::mask_color, "n", repeat(257), 5),
         false},
        {"edit: name of 128 bytes", edit(channel_edit_request::mask_name, repeat(128), "", 5), true},
        {"edit: name of 129 bytes", edit(channel_edit_request::mask_name, repeat(129), "", 5), false},
        {"edit: channel 0", edit(channel_edit_request::mask_name, "n", "", 0), false},
        {"edit_state: muted", state(channel_edit_state_request::mask_muted, 5), true},
        {"edit_state: mask 0", state(0, 5), false},
        {"edit_state: channel 0", state(3, 0), false},
        {"add_role: channel and role", role(5, 9), true},
        {"add_role: role 0", role(5, 0), false},
        {"add_role: channel 0", role(0, 9), false},
        {"remove_user: channel and user", member(5, 9), true},
        {"remove_user: user 0", member(5, 0), false},
        {"add_user response, status 0", answered(0), true},
        {"add_user response, status 3", answered(3), false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

// The request a response or notify is made from: id 7, padding 32, channel 5, role or user 9.
template <class R>
std::shared_ptr<R> request_of()
{
    auto request = std::make_shared<R>();
    request->id = 7;
    // 32 appears as 20 in the hexadecimal bodies below, which makes a copied padding easy to tell
    // from the zeros around it.
    request->padding = 32;
    request->channel_id = 5;
    // Tested at compile time because the plain channel requests have no role_id; an ordinary if
    // would still have to compile the assignment and would fail for them.
    if constexpr (requires { request->role_id; })
        request->role_id = 9;
    // The same choice for the user side. A request with neither member keeps only channel 5.
    if constexpr (requires { request->user_id; })
        request->user_id = 9;
    return request;
}

// Message must be constructible from a shared pointer to Request. Nothing is built until the maker
// is called, and every call starts from a fresh request.
template <class Message, class Request>
maker made_from()
{
    return [] { return std::make_shared<Message>(request_of<Request>()); };
}

// A response or notify made from a request carries its identity: id, area, the ids of every
// level, and (responses) the request's type and padding; a notify keeps its own type and
// carries no padding of the requester's.
TEST(channel_messages, made_from_the_request)
{
    // In the add response 00 07 00 20 00 are flags, id 7, sender, padding 32 and timestamp; then
    // come status 00 and channel 05. Role and user responses end with a further 09. The get
    // response closes with c0 for no channel and get_rooms with 90 for an empty list. The last row
    // makes a remove notify from a role removal: its type is still 3000 and the role id is not in
    // its body.
    const struct
    {
        const char* name;
        maker make;
        std::uint16_t kind;
        std::uint16_t type;
        const char* body;
    } rows[] = {
        {"add response", made_from<channel_add_response, channel_add_request>(), 2, 1000,
         "91 92 92 95 00 07 00 20 00 00 05"},
        {"edit_state response", made_from<channel_edit_state_response, channel_edit_state_request>(), 2,
         2005, "91 92 92 95 00 07 00 20 00 00 05"},
        {"add_role response", made_from<channel_add_role_response, channel_add_role_request>(), 2, 1007,
         "91 92 92 92 95 00 07 00 20 00 00 05 09"},
        {"remove_user response", made_from<channel_remove_user_response, channel_remove_user_request>(), 2,
         3007, "91 92 92 92 95 00 07 00 20 00 00 05 09"},
        {"get response", made_from<channel_get_response, channel_get_request>(), 2, 4000,
         "92 92 92 95 00 07 00 20 00 00 05 c0"},
        {"get_rooms response", made_from<channel_get_rooms_response, channel_get_rooms_request>(), 2, 4023,
         "92 92 92 95 00 07 00 20 00 00 05 90"},
        {"add notify", made_from<channel_add_notify, channel_add_request>(), 3, 1000,
         "91 92 92 95 00 07 00 00 00 00 05"},
        {"edit notify", made_from<channel_edit_notify, channel_edit_request>(), 3, 2000,
         "91 92 92 95 00 07 00 00 00 00 05"},
        {"remove notify of a removal", made_from<channel_remove_notify, channel_remove_request>(), 3, 3000,
         "91 92 92 95 00 07 00 00 00 00 05"},
        {"remove notify of a revoke", made_from<channel_remove_notify, channel_remove_role_request>(), 3,
         3000, "91 92 92 95 00 07 00 00 00 00 05"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = row.make();
        // A new message takes its timestamp from the clock, so it is set to zero before the bytes
        // are compared; otherwise they would differ from run to run.
        message->timestamp = 0;
        EXPECT_EQ(message->kind, row.kind);
        EXPECT_EQ(message->area, 1);
        EXPECT_EQ(message->type, row.type);
        // Requests start with this flag set. The check shows that a message made from one does not
        // inherit it.
        EXPECT_FALSE(message->has_flag(data::flag_response));
        EXPECT_EQ(hex(body_of(*message)), row.body);
    }

    // A response whose request is gone still names nothing but its own type.
    const channel_add_response orphan(std::shared_ptr<channel_request>{});
    // The null request must not be dereferenced by the constructor; the channel id simply stays 0.
    EXPECT_EQ(orphan.channel_id, 0u);
}

TEST(channel_messages, mask_and_flag_accessors)
{
    using edit_test = bool (channel_edit_request::*)() const;
    // The order matters: the accessor at index n must be the one for mask bit n, from description
    // at bit 0 to colour at bit 11. The loop below uses the index as the bit number.
    const edit_test edits[] = {
        &channel_edit_request::edit_description,  &channel_edit_request::edit_glyph,
        &channel_edit_request::edit_image,        &channel_edit_request::edit_image_hash,
        &channel_edit_request::edit_image_height, &channel_edit_request::edit_image_size,
        &channel_edit_request::edit_image_width,  &channel_edit_request::edit_name,
        &channel_edit_request::edit_secret,       &channel_edit_request::edit_category,
        &channel_edit_request::edit_rank,         &channel_edit_request::edit_color,
    };
    channel_edit_request edit;
    // Tries all 144 combinations of one set bit and one accessor. With bit 7 set, for example,
    // only edit_name may answer true, so two accessors sharing a bit would be caught.
    for (std::uint32_t bit = 0; bit < 12; ++bit) {
        SCOPED_TRACE(bit);
        edit.mask = 1u << bit;
        for (std::uint32_t other = 0; other < 12; ++other)
            EXPECT_EQ((edit.*edits[other])(), other == bit);
    }
    // Bits 12 to 31 are set and none of the twelve accessors may react to them.
    edit.mask = 0xfffff000u; // bits without a field
    for (const auto test : edits)
        EXPECT_FALSE((edit.*test)());
    // secret() reads the flags, not the mask: it is false here although the mask is far from
    // empty, and becomes true once the flag is set.
    EXPECT_FALSE(edit.secret());
    edit.set_flag(channel_edit_request::flag_secret, true);
    EXPECT_TRUE(edit.secret());

    channel_add_request add;
    EXPECT_FALSE(add.secret());
    add.set_flag(channel_add_request::flag_secret, true);
    EXPECT_TRUE(add.secret());
    // Setting one flag leaves the others alone; the response flag a request starts with is still
    // there.
    EXPECT_TRUE(add.has_flag(data::flag_response));

    // Bit 1 asks for the muted state to be written, with flag bit 1 as its value.
    channel_edit_state_request state;
    state.mask = channel_edit_state_request::mask_muted;
    EXPECT_TRUE(state.edit_muted());
    EXPECT_FALSE(state.edit_last_read_id());
    // Asking for a write does not supply its value: the mask selects the muted state while the
    // flag still says not muted.
    EXPECT_FALSE(state.muted());
    state.mask = channel_edit_state_request::mask_last_read_id;
    // The reverse case: the flag is set but the mask selects only last_read_id, so muted() is true
    // while edit_muted() is false.
    state.set_flag(channel_edit_state_request::flag_muted, true);
    EXPECT_TRUE(state.edit_last_read_id());
    EXPECT_FALSE(state.edit_muted());
    EXPECT_TRUE(state.muted());

    channel_get_rooms_response rooms;
    EXPECT_TRUE(rooms.empty());
    // Emptiness depends on the number of entries, not on what they hold, so a single null room is
    // enough to end it.
    rooms.rooms.push_back(nullptr);
    EXPECT_FALSE(rooms.empty());
}

} // namespace
} // namespace tav
