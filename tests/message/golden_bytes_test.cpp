// The bytes the wire format fixes: every frame and record a peer sends must match them.
#include "message_test_util.h"

#include "message/channel_data.h"
#include "message/data_header.h"
#include "message/fcm_room_data.h"
#include "message/fcm_user_data.h"
#include "message/folder_data.h"
#include "message/mention_data.h"
#include "message/note_data.h"
#include "message/opus_data.h"
#include "message/role_data.h"
#include "message/room_data.h"
#include "message/server/server_data.h"
#include "message/voip_data.h"

#include <gtest/gtest.h>

#include <functional>

namespace tav {
namespace {

using test::hex;
using test::pack;
using test::ping_frame;

// Packs the header alone, without body or padding, by pointing a packer at a local string.
std::string header_bytes(const data_header& header)
{
    std::string out;
    message_packer packer(out);
    header.msgpack_pack(packer);
    return out;
}

// The object is built by a function, so that it is made inside the row's trace. The expected text
// must have the spacing and lower case that hex() writes, since the two are compared as strings.
struct golden
{
    const char* name;
    std::function<std::string()> make;
    const char* expected;
};

TEST(golden_bytes, frames_and_records)
{
    // Records open with their element count, then 90, an empty array in first place: text_data's
    // 9f announces fifteen elements, that one and fourteen fields. The header rows use different
    // numbers to pin the order: the constructor takes 4019, 6, 2, 1, while the bytes hold 2, 6,
    // 4019, 1.
    const golden rows[] = {
        {"data_request frame", [] { return ping_frame(0); }, "94 01 06 03 01 91 95 01 07 00 00 cd 01 2c"},
        {"header shortest forms", [] { return header_bytes(data_header(4019, 6, 2, 1)); }, "94 02 06 cd 0f b3 01"},
        {"header uint8", [] { return header_bytes(data_header(200, 255, 128, 1)); }, "94 cc 80 cc ff cc c8 01"},
        {"text_data default", [] { return pack(text_data()); },
         "9f 90 00 00 a0 a0 00 90 80 00 00 00 a0 00 a0 c0"},
        {"text_data mention and quote",
         [] {
             // The map entry becomes 81 03 92 09 a2 62 6f: one pair, key 3, then an array of 9 and
             // "bo". The null file is written as c0 inside its list, and the quoted text stands
             // whole where the default has c0.
             text_data text(300);
             text.mentions[3] = {9, "bo"};
             text.quoted = std::make_shared<text_data>(1);
             text.files.push_back(nullptr);
             return pack(text);
         },
         "9f 90 cd 01 2c 00 a0 a0 00 91 c0 81 03 92 09 a2 62 6f 00 00 00 a0 00 a0 "
         "9f 90 01 00 a0 a0 00 90 80 00 00 00 a0 00 a0 c0"},
        {"mention_data", [] { return pack(mention_data(5, 300)); }, "93 90 05 cd 01 2c"},
        {"file_data default", [] { return pack(file_data()); },
         "dc 00 13 90 00 00 a0 00 00 a0 00 a0 00 00 00 00 a0 00 00 00 00 a0"},
        {"file_data integer forms",
         [] {
             // The first cut skips the four bytes of array head and empty first element and takes
             // the id (nine bytes) and bits (five). The second starts at size, twelve one-byte
             // defaults later, and runs to the end. A field added or moved before size shifts both
             // offsets.
             file_data file;
             file.id = 0x100000000ull;
             file.bits = 0xffffffffu;
             file.size = 70000;
             file.cipher_text = "k";
             return pack(file).substr(4, 14) + pack(file).substr(30);
         },
         "cf 00 00 00 01 00 00 00 00 ce ff ff ff ff ce 00 01 11 70 00 00 a1 6b"},
        {"folder_data default", [] { return pack(folder_data()); }, "9e 90 00 00 00 00 a0 00 00 00 00 a0 00 00 00"},
        {"note_data default", [] { return pack(note_data()); },
         "dc 00 15 90 00 00 a0 a0 00 00 a0 90 a0 a0 00 00 00 00 a0 00 00 a0 00 a0"},
        {"role_data default", [] { return pack(role_data()); },
         "dc 00 10 90 00 00 00 00 00 a0 00 00 00 00 00 00 00 00 00"},
        {"channel_data default", [] { return pack(channel_data()); },
         "dc 00 15 90 00 00 00 a0 a0 a0 00 00 00 00 00 a0 00 90 90 00 90 a0 00 00"},
        {"room_data default", [] { return pack(room_data()); },
         "dc 00 17 90 00 00 00 00 a0 a0 00 00 00 00 00 a0 00 00 00 00 00 00 a0 a0 00 00"},
        {"room_data status and type",
         [] {
             // 127 is the largest number that fits in one byte (7f); 128 needs the cc prefix. The
             // two fields are neighbours at offset 18, so three bytes hold both forms.
             room_data room;
             room.status = 127;
             room.type = 128;
             return pack(room).substr(18, 3);
         },
         "7f cc 80"},
        {"user_data default", [] { return pack(user_data()); },
         "dc 00 12 90 00 00 00 a0 a0 a0 a0 00 00 00 a0 00 00 a0 90 00 00"},
        {"server_data default", [] { return pack(server_data()); },
         "dc 00 13 90 00 00 a0 a0 00 00 00 a0 00 00 00 00 a0 00 00 a0 00 00"},
        {"voip_data default", [] { return voip_data().serialize(); }, "96 90 00 a0 00 00 00"},
        {"opus_data empty", [] { return opus_data().serialize(); }, "92 90 c4 00"},
        {"opus_data packet", [] { return opus_data("\x01\x02", 2, false).serialize(); }, "92 90 c4 02 01 02"},
        {"fcm_room_data default", [] { return fcm_room_data().serialize(); },
         "9c 90 00 00 00 a0 a0 00 a0 00 a0 a0 a0"},
        {"fcm_room_data bits 0x80",
         [] {
             // With the high bit set the value takes two bytes, cc 80, so four bytes are compared
             // here and three in the next row.
             fcm_room_data room;
             room.bits = 0x80;
             return room.serialize().substr(0, 4);
         },
         "9c 90 cc 80"},
        {"fcm_room_data bits 5",
         [] {
             fcm_room_data room;
             room.bits = 5;
             return room.serialize().substr(0, 3);
         },
         "9c 90 05"},
        {"fcm_user_data default", [] { return fcm_user_data().serialize(); }, "9b 90 00 a0 a0 a0 a0 00 a0 00 a0 a0"},
    };
    // EXPECT lets the remaining rows run after a mismatch, so one change to the format shows all
    // the records it touches.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(row.make()), row.expected);
    }
}

} // namespace
} // namespace tav
