// The bytes of the room area that peers rely on: whole frames, bodies, list headers and the
// integer and byte forms of the fields that carry them.
#include "../message_test_util.h"

#include "message/room/room_add_file_notify.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_audio_data_response.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_audio_response.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_files_response.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_text_file_data_response.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_search_files_folders_response.h"
#include "message/room/room_search_texts_request.h"

#include <gtest/gtest.h>

#include <functional>

namespace tav {
namespace {

using test::body_of;
using test::bytes;
using test::hex;

// A timestamp of at least 2^32, so that it takes its eight-byte form.
constexpr std::uint64_t stamp = 0x0000018f00112233ull;
// The same value as stamp in packed form: the marker cf, then eight bytes with the highest first.
// Both must be changed together.
const char* const stamp_hex = "cf 00 00 01 8f 00 11 22 33";

// Puts the packed stamp between two pieces of hex text. The result is still text; the comparison
// turns it into bytes.
std::string with_stamp(const std::string& before, const std::string& after)
{
    return before + " " + stamp_hex + " " + after;
}

// Makes a default message with the fixed time, so that the expected bytes can be written down in
// advance.
template <class T>
std::shared_ptr<T> stamped()
{
    auto message = std::make_shared<T>();
    message->timestamp = stamp;
    return message;
}

// Packs one value without a message around it, which lets a list be checked apart from the frame
// and the levels that normally enclose it.
template <class T>
std::string packed(const T& value)
{
    // Declared before the packer, which writes into it.
    std::string out;
    message_packer packer(out);
    wire::write(packer, value);
    return out;
}

// The last n bytes, for checking fields at the end without spelling out the rest. n must not
// exceed the length: the subtraction would wrap around and substr would throw.
std::string tail(const std::string& bytes, std::size_t n)
{
    return bytes.substr(bytes.size() - n);
}

// One row: a callable that gives raw bytes, and the expected bytes as spaced hex text.
struct golden
{
    const char* name;
    std::function<std::string()> make;
    std::string expected;
};

// In the full bodies the innermost array has five elements: flags, id, two zeros in these rows,
// and the timestamp. Around it lies a level that is 91 for requests and 92, with one more field,
// for responses. The next level adds channel_id and room_id, and where there is a 92 outside that,
// the id of a user or item.
TEST(room_golden_bytes, frames_bodies_and_fields)
{
    // 32 bytes is one more than a one-byte string header can express, so the expected bytes have
    // d9 20 before the key.
    const std::string key(32, '\x4b');
    const golden rows[] = {
        {"room_add_response frame",
         [] {
             // The response is built from this request and takes over its three values: 07, 03 and
             // 09 come back in the expected bytes.
             auto request = std::make_shared<room_add_request>();
             request->id = 7;
             request->channel_id = 3;
             request->room_id = 9;
             room_add_response response(request);
             // Set after construction, so that the expected bytes do not depend on the time the
             // response was given when it was built.
             response.timestamp = stamp;
             // serialize() gives the whole frame: an array of four integers, then the body, which
             // starts at 91. The other rows look at the body or a part of it.
             return response.serialize();
         },
         with_stamp("94 02 05 cd 03 e8 01 91 93 92 95 00 07 00 00", "00 03 09")},
        {"mention list with a null entry",
         [] {
             room_add_text_request request;
             // The null entry becomes c0. The other one is an array of three: an empty base part,
             // position 5, and user id 300, which is 0x012c and needs cd 01 2c.
             request.mentions = {nullptr, std::make_shared<mention_data>(5, 300)};
             return packed(request.mentions);
         },
         "92 c0 93 90 05 cd 01 2c"},
        {"default room_add_text_request tail", [] { return tail(body_of(room_add_text_request()), 6); },
         "00 90 00 a0 00 a0"},
        {"voice data body",
         [] {
             auto request = stamped<room_add_voip_user_data_request>();
             request->channel_id = 2;
             request->room_id = 3;
             // Raw bytes, yet they go out as a string: a3 is a string of length 3. The Opus
             // packets checked in audio_fields go out as bin.
             request->data = bytes("01 02 03");
             request->sequence = 7;
             return body_of(*request);
         },
         with_stamp("93 93 91 95 00 00 00 00", "02 03 a3 01 02 03 07")},
        {"default voice data body", [] { return body_of(*stamped<room_add_voip_user_data_request>()); },
         with_stamp("93 93 91 95 00 00 00 00", "00 00 a0 00")},
        {"voice key response body",
         [&key] {
             auto response = stamped<room_add_voip_user_response>();
             response->id = 5;
             response->channel_id = 2;
             response->room_id = 3;
             response->user_id = 9;
             // Captured by reference, which works because the key lives as long as the table and
             // the loop.
             response->key = key;
             // The stamp appears twice in this body, once in the innermost array and once as the
             // last field.
             response->key_created = stamp;
             return body_of(*response);
         },
         with_stamp("93 92 93 92 95 00 05 00 00", "00 02 03 09 d9 20 " + hex(key) + " " + stamp_hex)},
        {"empty files response body",
         [] {
             auto response = stamped<room_get_files_response>();
             response->id = 5;
             response->channel_id = 2;
             // The list was left empty and is still written, as 90. A receiver finds the element
             // either way.
             response->room_id = 3;
             return body_of(*response);
         },
         with_stamp("92 93 92 95 00 05 00 00", "00 02 03 90")},
        {"empty voice users response body",
         [] {
             auto response = stamped<room_get_voip_users_response>();
             response->id = 5;
             response->channel_id = 2;
             response->room_id = 3;
             return body_of(*response);
         },
         with_stamp("92 93 92 95 00 05 00 00", "00 02 03 90")},
        {"mute request body",
         [] {
             auto request = stamped<room_mute_voip_user_request>();
             // Written as the first element of the innermost array, 95 03. The leave request below
             // leaves the flags alone and shows 01 there.
             request->flags = 3;
             request->id = 7;
             request->channel_id = 2;
             request->room_id = 3;
             request->user_id = 9;
             return body_of(*request);
         },
         with_stamp("92 93 91 95 03 07 00 00", "02 03 09")},
        {"leave request body",
         [] {
             // Has no fields of its own, so the outermost array is 91 and holds nothing but the
             // level below it.
             auto request = stamped<room_remove_voip_user_request>();
             request->id = 7;
             request->channel_id = 2;
             request->room_id = 3;
             request->user_id = 9;
             return body_of(*request);
         },
         with_stamp("91 92 93 91 95 01 07 00 00", "02 03 09")},
        {"get request body",
         [] {
             room_get_request request;
             request.id = 7;
             // A small time instead of the stamp: integers take their shortest form, so the
             // timestamp is the single byte 05 and not nine bytes.
             request.timestamp = 5;
             request.channel_id = 3;
             request.room_id = 9;
             return body_of(request);
         },
         "91 93 91 95 01 07 00 00 05 03 09"},
        {"get_texts tail",
         [] {
             room_get_texts_request request;
             request.direction = 1;
             // 500 is 0x01f4, which needs cd 01 f4. With the direction before it that makes the
             // four bytes compared.
             request.text_id = 500;
             return tail(body_of(request), 4);
         },
         "01 cd 01 f4"},
        {"remaining 300", [] {
             room_add_file_response response;
             // 300 does not fit in one byte, so the field ends the body as cd 01 2c.
             response.remaining = 300;
             return tail(body_of(response), 3);
         },
         "cd 01 2c"},
        {"a null text", [] { return tail(body_of(room_get_text_response()), 1); }, "c0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected text goes through bytes() and back through hex(), so its spacing cannot
        // cause a difference.
        EXPECT_EQ(hex(row.make()), hex(bytes(row.expected)));
    }
}

// Record lists take their header by entry count, nil for a null entry.
TEST(room_golden_bytes, list_headers)
{
    const struct
    {
        // 15 is the last count that fits in the one-byte header and 16 the first with a two-byte
        // count. 65536 is the first that needs four bytes.
        std::size_t count;
        const char* header;
    } rows[] = {{0, "90"}, {15, "9f"}, {16, "dc 00 10"}, {65536, "dd 00 01 00 00"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        room_search_files_folders_response response;
        // resize() adds null pointers, which is enough here: only the count and the nil entries
        // matter.
        response.files.resize(row.count);
        const std::string list = packed(response.files);
        const std::string header = bytes(row.header);
        EXPECT_EQ(hex(list.substr(0, header.size())), row.header);
        // A nil takes one byte, so the list is exactly the header plus one byte for each entry.
        EXPECT_EQ(list.size(), header.size() + row.count);
        // Finds nothing when the rest consists of c0 bytes only. It also holds for the empty list,
        // where the search starts at the end.
        EXPECT_EQ(list.find_first_not_of('\xc0', header.size()), std::string::npos);
    }
}

// The signed bit rate in its smallest form; Opus packets as bin.
TEST(room_golden_bytes, audio_fields)
{
    const struct
    {
        std::int32_t bit_rate;
        // -1 fits in a single byte, while -33 lies just below the -32 where that form ends and
        // takes d0. -1000 is 65536 - 1000 = 0xfc18 in two bytes. Positive rates use the unsigned
        // forms, so 128 is cc 80 and 64000 is cd fa 00, although the field is signed.
        const char* form;
    } rates[] = {{-1, "ff"}, {-1000, "d1 fc 18"}, {128, "cc 80"}, {-33, "d0 df"}, {64000, "cd fa 00"}};
    for (const auto& row : rates) {
        SCOPED_TRACE(row.bit_rate);
        room_get_file_audio_request request;
        request.bit_rate = row.bit_rate;
        // Three more fields follow the bit rate, each a single 00 by default. The tail is
        // therefore the length of the form plus 3.
        EXPECT_EQ(hex(tail(body_of(request), bytes(row.form).size() + 3)), hex(bytes(row.form) + bytes("00 00 00")));
    }

    const struct
    {
        std::size_t size;
        // A list of one, a record of two, its empty base part, then the bin header: c4 with one
        // length byte up to 255, c5 with two from 256 on.
        const char* opening;
    } packets[] = {{255, "91 92 90 c4 ff"}, {256, "91 92 90 c5 01 00"}};
    for (const auto& row : packets) {
        SCOPED_TRACE(row.size);
        room_get_file_audio_data_response response;
        response.packets = {std::make_shared<opus_data>()};
        // Owning, because the string is a temporary that is gone after this statement.
        response.packets[0]->set_data(std::string(row.size, 'p'), true);
        const std::string list = packed(response.packets);
        EXPECT_EQ(hex(list.substr(0, bytes(row.opening).size())), row.opening);
        // Nothing follows the packet, so the opening and the packet account for the whole list.
        EXPECT_EQ(list.size(), bytes(row.opening).size() + row.size);
    }
}

// Each body opens with its array headers, outermost first: the nesting of its levels.
TEST(room_golden_bytes, leading_bytes)
{
    const struct
    {
        const char* name;
        std::function<std::string()> body;
        // Array headers only. A count above 15 would no longer fit in one byte, and 9f, used by
        // room_edit_request, is the last that does.
        const char* opening;
    } rows[] = {
        {"room_add_request", [] { return body_of(room_add_request()); }, "9e 93 91 95"},
        {"room_edit_request", [] { return body_of(room_edit_request()); }, "9f 93 91 95"},
        {"room_add_file_request", [] { return body_of(room_add_file_request()); }, "9e 92 93 91 95"},
        {"room_add_file_response", [] { return body_of(room_add_file_response()); }, "92 92 93 92 95"},
        {"room_add_file_notify", [] { return body_of(room_add_file_notify()); }, "92 92 93 92 95"},
        {"room_edit_file_request", [] { return body_of(room_edit_file_request()); }, "94 92 93 91 95"},
        {"room_add_text_request", [] { return body_of(room_add_text_request()); }, "97 92 93 91 95"},
        {"room_add_text_file_request", [] { return body_of(room_add_text_file_request()); }, "9d 92 92 93 91 95"},
        {"room_add_text_file_response", [] { return body_of(room_add_text_file_response()); }, "92 92 92 93 92 95"},
        {"room_edit_text_request", [] { return body_of(room_edit_text_request()); }, "96 92 93 91 95"},
        {"room_add_voip_user_request", [] { return body_of(room_add_voip_user_request()); }, "91 92 93 91 95"},
        {"room_get_file_data_request", [] { return body_of(room_get_file_data_request()); }, "93 92 93 91 95"},
        {"room_get_text_file_data_request", [] { return body_of(room_get_text_file_data_request()); },
         "93 92 92 93 91 95"},
        {"room_get_text_file_data_response", [] { return body_of(room_get_text_file_data_response()); },
         "92 92 92 93 92 95"},
        {"room_get_file_audio_request", [] { return body_of(room_get_file_audio_request()); }, "95 92 93 91 95"},
        {"room_get_file_audio_response", [] { return body_of(room_get_file_audio_response()); }, "96 92 93 92 95"},
        {"room_get_text_file_audio_request", [] { return body_of(room_get_text_file_audio_request()); },
         "95 92 92 93 91 95"},
        {"room_get_texts_request", [] { return body_of(room_get_texts_request()); }, "93 93 91 95"},
        {"room_search_texts_request", [] { return body_of(room_search_texts_request()); }, "92 93 91 95"},
        {"room_search_files_folders_response", [] { return body_of(room_search_files_folders_response()); },
         "93 93 92 95"},
        {"room_remove_text_file_response", [] { return body_of(room_remove_text_file_response()); },
         "91 92 92 93 92 95"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string opening = bytes(row.opening);
        // Only as many bytes as the row lists are compared, so field values further in do not
        // matter.
        EXPECT_EQ(hex(row.body().substr(0, opening.size())), row.opening);
    }
}

} // namespace
} // namespace tav
