// The shared records: every kind round-trips, reading follows the positional rules (short
// arrays keep defaults, extra elements are ignored, wrong types are refused), and the text
// forms show what log lines need and never a key.
#include "message_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace tav {
namespace {

using test::text_of;
using test::bytes;
using test::pack;
using test::read;

// The result of one pack, read and pack again. It carries plain strings and a number, so records
// of different types can be judged by the same loop.
struct trip
{
    // Bytes of the record as it was built.
    std::string first;
    // Bytes of the record that was read back from the first bytes.
    std::string second;
    // What packed_size() gave for the original record: an upper limit for the size of first, not
    // its exact size.
    std::uint64_t bound;
};

// Packs the record, reads the bytes into a new record and packs that one too. Comparing bytes
// spares the record types an equality operator. It shows that what was written comes back, but
// says nothing about a field that pack leaves out; nested_values_survive looks at fields directly.
template <class R>
trip round_trip(const std::shared_ptr<R>& record)
{
    // Kept in a variable because it is both the input of the read and part of the result.
    const std::string first = pack(*record);
    return {first, pack(*read<R>(first)), record->packed_size()};
}

// Turns a maker function into a callable without a record type in its signature, so makers of
// different records fit in one table. R is deduced from the return type of the maker.
template <class R>
std::function<trip()> trip_of(std::shared_ptr<R> (*make)())
{
    // Only the function pointer is captured. The record is built when the row runs, under that
    // row's trace, not while the table is being filled.
    return [make] { return round_trip(make()); };
}

// The same for a default-constructed record. No argument mentions R here, so the caller has to
// name it.
template <class R>
std::function<trip()> trip_of_default()
{
    return [] { return round_trip(std::make_shared<R>()); };
}

// Takes both a filled and a default record of each kind, because empty strings, empty lists and
// null pointers have encodings of their own.
TEST(records, every_kind_round_trips_within_its_bound)
{
    const struct
    {
        const char* name;
        std::function<trip()> run;
    } rows[] = {
        {"file", trip_of(test::filled_file)},
        {"folder", trip_of(test::filled_folder)},
        {"role", trip_of(test::filled_role)},
        {"note", trip_of(test::filled_note)},
        {"room", trip_of(test::filled_room)},
        {"user", trip_of(test::filled_user)},
        {"channel", trip_of(test::filled_channel)},
        {"server", trip_of(test::filled_server)},
        {"mention", trip_of(test::filled_mention)},
        {"text", trip_of(test::filled_text)},
        {"voip", trip_of(test::filled_voip)},
        {"opus", trip_of(test::filled_opus)},
        {"room push", trip_of(test::filled_room_push)},
        {"user push", trip_of(test::filled_user_push)},
        {"default file", trip_of_default<file_data>()},
        {"default folder", trip_of_default<folder_data>()},
        {"default role", trip_of_default<role_data>()},
        {"default note", trip_of_default<note_data>()},
        {"default room", trip_of_default<room_data>()},
        {"default user", trip_of_default<user_data>()},
        {"default channel", trip_of_default<channel_data>()},
        {"default server", trip_of_default<server_data>()},
        {"default mention", trip_of_default<mention_data>()},
        {"default text", trip_of_default<text_data>()},
        {"default voip", trip_of_default<voip_data>()},
        {"default opus", trip_of_default<opus_data>()},
        {"default room push", trip_of_default<fcm_room_data>()},
        {"default user push", trip_of_default<fcm_user_data>()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The whole trip runs inside the trace scope, so a failure in it is reported with the
        // row's name.
        const trip result = row.run();
        // Compared as hex, since the packed bytes are binary and would be unreadable in a failure
        // message.
        EXPECT_EQ(test::hex(result.second), test::hex(result.first));
        // The bound may be larger than the real size, but never smaller.
        EXPECT_GE(result.bound, result.first.size());
    }
}

// Pins packed_size() to exact numbers, where the round trip only asks that the bound is large
// enough. A changed field or a changed estimate shows up here.
TEST(records, stated_size_bounds)
{
    EXPECT_EQ(text_data().packed_size(), 68u);
    EXPECT_EQ(mention_data().packed_size(), 16u);
    EXPECT_EQ(folder_data().packed_size(), 87u);
    EXPECT_EQ(voip_data().packed_size(), 31u);
    EXPECT_EQ(fcm_room_data().packed_size(), 46u);
    EXPECT_EQ(fcm_user_data().packed_size(), 29u);
    // As long as the largest row. The rows use a prefix of it without copying, so it has to
    // outlive the records built in the loop.
    const std::string packet(65536, 'p');
    const struct
    {
        std::size_t size;
        // The bound is the packet size plus 5 plus the bin header, which takes 2 bytes up to 255,
        // 3 up to 65535 and 5 above. So 255 gives 255 + 5 + 2 = 262, 256 gives 256 + 5 + 3 = 264,
        // and 65536 gives 65536 + 5 + 5 = 65546.
        std::uint64_t bound;
    } opus_rows[] = {{0, 7}, {255, 262}, {256, 264}, {65536, 65546}};
    for (const auto& row : opus_rows) {
        SCOPED_TRACE(row.size);
        // The false makes the record borrow the packet instead of copying it. Size 0 still costs
        // the 7 bytes of framing.
        EXPECT_EQ(opus_data(packet.data(), row.size, false).packed_size(), row.bound);
    }
}

// Checks fields inside lists, maps and nested records after one trip. The values are chosen to
// need the longer encodings, and the lists hold null entries.
TEST(records, nested_values_survive)
{
    const auto text = read<text_data>(pack(*test::filled_text()));
    // An ASSERT, because the lookups below would throw on a missing entry. The same holds for the
    // size and pointer checks further down, which guard an index or a dereference.
    ASSERT_EQ(text->mentions.size(), 2u);
    // The key 70000 is above 65535, so it travels in the five-byte integer form.
    EXPECT_EQ(text->mentions.at(70000).first, 12u);
    // 40 characters exceed the 31 that fit in a one-byte string header, so this name needs a
    // separate length byte.
    EXPECT_EQ(text->mentions.at(70000).second, std::string(40, 'n'));
    ASSERT_EQ(text->files.size(), 2u);
    ASSERT_TRUE(text->files[0]);
    EXPECT_EQ(text->files[0]->size, 70000u);
    // A null entry keeps its place in the list; it is neither dropped nor turned into a default
    // record.
    EXPECT_FALSE(text->files[1]);
    ASSERT_TRUE(text->quoted);
    EXPECT_EQ(text->quoted->text, "earlier");
    // Equality on the whole value, so a stray extra bit fails as well as a lost one.
    EXPECT_EQ(text->bits.load(), text_data::bit_owner | text_data::bit_last);

    const auto channel = read<channel_data>(pack(*test::filled_channel()));
    ASSERT_EQ(channel->rooms.size(), 2u);
    // Here the null comes first, which shows that the entry after it is still read from the right
    // position.
    EXPECT_FALSE(channel->rooms[0]);
    // 255 is the largest type that is accepted; wrong_types_are_refused tries 256.
    EXPECT_EQ(channel->rooms[1]->type, 255);
    ASSERT_EQ(channel->users.size(), 1u);
    // A length above 255 needs the two-byte length form.
    EXPECT_EQ(channel->users[0]->kyber_public_key.size(), 1568u);
    EXPECT_EQ(channel->users[0]->roles[0]->permissions, 483359u);
    // 200 is above 127, so it would come back negative if it were handled as a signed byte.
    EXPECT_EQ(channel->users[0]->avatar, 200);
}

// Positional reading: short arrays keep defaults, extra elements are ignored whatever they
// are, and a str may come as bin.
TEST(records, positional_reading)
{
    // One element only, the empty array of the base part. The id would be the second element, so
    // it keeps its default of 0.
    EXPECT_EQ(read<text_data>(bytes("91 90"))->id, 0u);
    EXPECT_EQ(read<text_data>(bytes("92 90 07"))->id, 7u);
    EXPECT_EQ(read<file_data>(bytes("92 90 d0 05"))->id, 5u); // a signed encoding of 5
    EXPECT_EQ(read<user_data>(bytes("92 90 05"))->id, 5u);
    // Even the base part may be absent: an empty array gives a default record.
    EXPECT_EQ(read<user_data>(bytes("90"))->id, 0u);
    EXPECT_EQ(read<server_data>(bytes("91 90"))->name, "");

    // Ten elements with distinct values, so that two swapped positions would show. After the base
    // part come id 2, four more integers, the name "a" (a1 61), permissions 7, rank 8 and owner_id
    // 9. The two sizes checked below lie past the tenth element and stay 0.
    const auto role = read<role_data>(bytes("9a 90 02 03 04 05 06 a1 61 07 08 09"));
    EXPECT_EQ(role->id, 2u);
    EXPECT_EQ(role->owner_id, 9u);
    EXPECT_EQ(role->name, "a");
    EXPECT_EQ(role->attachment_size, 0u);
    EXPECT_EQ(role->message_size, 0u);
    // The permissions are 2^32, the smallest value that a 32-bit field would lose.
    EXPECT_EQ(read<role_data>(bytes("98 90 01 00 00 00 00 a0 cf 00 00 00 01 00 00 00 00"))->permissions,
              0x100000000ull);

    // One element past the last field, of a type no field takes.
    std::string note = pack(note_data());
    // With more than 15 elements the record opens with dc and a two-byte count, so index 2 is the
    // low byte of that count. Raising it by one makes room for the element appended below. Without
    // the raise, the appended byte would merely trail the record. The number has to follow when a
    // field is added to the record; the same goes for room, user and server.
    note[2] = 22;
    EXPECT_EQ(read<note_data>(note + bytes("c3"))->files.size(), 0u);
    std::string room = pack(*test::filled_room());
    room[2] = 24;
    // The appended 80 is an empty map. The color shows that the known fields were still read.
    EXPECT_EQ(read<room_data>(room + bytes("80"))->color, 1u);
    std::string user = pack(*test::filled_user());
    user[2] = 19;
    EXPECT_EQ(read<user_data>(user + bytes("c0"))->avatar, 200);
    std::string server = pack(*test::filled_server());
    server[2] = 20;
    EXPECT_EQ(read<server_data>(server + bytes("c2"))->kem, 1);

    // bin where a str stands.
    EXPECT_EQ(read<file_data>(bytes("97 90 01 00 a0 00 00 c4 02 68 68"))->hash, "hh");
    // Both inputs differ only in the fifth element, once bin and once str. Equal packed output
    // shows that they lead to the same record.
    EXPECT_EQ(pack(*read<user_data>(bytes("95 90 01 00 00 c4 01 64"))),
              pack(*read<user_data>(bytes("95 90 01 00 00 a1 64"))));
}

// How maps and lists are filled: repeated keys, null entries, and reading over contents that are
// already there.
TEST(records, collections)
{
    // A repeated mention key keeps the later value.
    const auto text = read<text_data>(bytes("98 90 00 00 a0 a0 00 90 82 03 92 09 a1 61 03 92 0a a1 62"));
    ASSERT_EQ(text->mentions.size(), 1u);
    EXPECT_EQ(text->mentions.at(3), (std::pair<std::uint64_t, std::string>{10, "b"}));
    // Two nil entries count as two files; their pointers are null.
    EXPECT_EQ(read<text_data>(bytes("97 90 00 00 a0 a0 00 92 c0 c0"))->files.size(), 2u);

    // A list read over a longer one keeps exactly the array's entries.
    std::vector<std::shared_ptr<user_data>> users(5, test::filled_user());
    // Three entries: nil, a user with an empty base part and id 7, and an empty array that leaves
    // a default user.
    const std::string list = bytes("93 c0 92 90 07 90");
    std::size_t offset = 0;
    // Held in a variable because the object from get() belongs to the handle and must stay alive
    // during the read below.
    const auto handle = unpack_bounded(list.data(), list.size(), offset);
    wire::read(handle.get(), users);
    ASSERT_EQ(users.size(), 3u);
    EXPECT_FALSE(users[0]);
    EXPECT_EQ(users[1]->id, 7u);
    EXPECT_EQ(users[2]->id, 0u);

    // nil empties a quoted text that was there; a user's role list may hold nil.
    auto quoting = test::filled_text();
    std::string packed = pack(*quoting);
    // The quoted text is the last element, so its bytes can be cut off the end and replaced by a
    // nil. The element count in the header stays right.
    packed = packed.substr(0, packed.size() - pack(*quoting->quoted).size()) + bytes("c0");
    // Reads into the record that still has its quoted text, since a new record would have a null
    // pointer anyway.
    wire::unpack_record(*quoting, packed.data(), packed.size());
    EXPECT_FALSE(quoting->quoted);
    // The list of roles is the sixteenth element. 91 c0 is a list with one nil, and it counts as
    // one role.
    EXPECT_EQ(read<user_data>(bytes("dc 00 10 90 00 00 00 a0 a0 a0 a0 00 00 00 a0 00 00 a0 91 c0"))->roles.size(), 1u);
}

// Most rows give harmless values up to the field in question and put the bad value there. Numbers
// that do not fit are treated as wrong types too: 256 for a byte, 2^32 for a 32-bit field, -1 for
// an unsigned one. The opus record also refuses a surplus element, unlike the records in
// positional_reading.
TEST(records, wrong_types_are_refused)
{
    const struct
    {
        const char* name;
        // A callable, so that the read happens inside EXPECT_THROW and not while the table is
        // being built.
        std::function<void()> read_it;
    } rows[] = {
        {"text base part a map", [] { read<text_data>(bytes("92 80 07")); }},
        {"text id -1", [] { read<text_data>(bytes("92 90 ff")); }},
        {"text files nil", [] { read<text_data>(bytes("97 90 00 00 a0 a0 00 c0")); }},
        {"text mention of three", [] { read<text_data>(bytes("98 90 00 00 a0 a0 00 90 81 03 93 09 a1 61 01")); }},
        {"text mention key 2^32",
         [] { read<text_data>(bytes("98 90 00 00 a0 a0 00 90 81 cf 00 00 00 01 00 00 00 00 92 09 a0")); }},
        {"text mentions an array", [] { read<text_data>(bytes("98 90 00 00 a0 a0 00 90 90")); }},
        {"text quoted 5",
         [] {
             // A default text ends with a nil for its missing quoted text. Overwriting this single
             // byte with the integer 5 leaves well-formed msgpack in which only the type is wrong.
             std::string packed = pack(text_data());
             packed.back() = 5;
             read<text_data>(packed);
         }},
        {"text bits 2^32", [] { read<text_data>(bytes("93 90 00 cf 00 00 00 01 00 00 00 00")); }},
        {"mention position 2^32", [] { read<mention_data>(bytes("92 90 cf 00 00 00 01 00 00 00 00")); }},
        {"file name an integer", [] { read<file_data>(bytes("9e 90 00 00 a0 00 00 a0 00 a0 00 00 00 00 05")); }},
        {"file bits 2^32", [] { read<file_data>(bytes("93 90 00 cf 00 00 00 01 00 00 00 00")); }},
        {"file id a float", [] { read<file_data>(bytes("92 90 ca 3f 80 00 00")); }},
        {"file id a boolean", [] { read<file_data>(bytes("92 90 c3")); }},
        {"room type 256", [] { read<room_data>(bytes("dc 00 11 90 00 00 00 00 a0 a0 00 00 00 00 00 a0 00 00 00 cd 01 00")); }},
        {"role rank 2^32", [] { read<role_data>(bytes("99 90 00 00 00 00 00 a0 00 cf 00 00 00 01 00 00 00 00")); }},
        {"channel rooms nil",
         [] { read<channel_data>(bytes("dc 00 10 90 00 00 00 a0 a0 a0 00 00 00 00 00 a0 00 90 c0")); }},
        {"user base part nil", [] { read<user_data>(bytes("92 c0 05")); }},
        {"user image size -1", [] { read<user_data>(bytes("9a 90 00 00 00 a0 a0 a0 a0 00 ff")); }},
        {"user roles nil", [] { read<user_data>(bytes("dc 00 10 90 00 00 00 a0 a0 a0 a0 00 00 00 a0 00 00 a0 c0")); }},
        {"user role an integer", [] { read<user_data>(bytes("dc 00 10 90 00 00 00 a0 a0 a0 a0 00 00 00 a0 00 00 a0 91 05")); }},
        {"user avatar 256",
         [] { read<user_data>(bytes("dc 00 12 90 00 00 00 a0 a0 a0 a0 00 00 00 a0 00 00 a0 90 00 cd 01 00")); }},
        {"server base part 5", [] { read<server_data>(bytes("91 05")); }},
        {"server dsa 256",
         [] {
             std::string packed = pack(server_data());
             // The field is the last but one, and it takes one byte in a default server. The three
             // bytes cd 01 00 put 256 in its place and leave the last field as it was.
             packed.replace(packed.size() - 2, 1, bytes("cd 01 00"));
             read<server_data>(packed);
         }},
        {"voip sequence 2^32", [] { read<voip_data>(bytes("94 90 00 a0 cf 00 00 00 01 00 00 00 00")); }},
        {"voip data an integer", [] { read<voip_data>(bytes("93 90 00 05")); }},
        {"opus of three", [] { read<opus_data>(bytes("93 90 c4 00 c4 00")); }},
        {"opus packet an integer", [] { read<opus_data>(bytes("92 90 05")); }},
        {"opus base part nil", [] { read<opus_data>(bytes("92 c0 c4 00")); }},
        {"room push bits 256", [] { read<fcm_room_data>(bytes("92 90 cd 01 00")); }},
        {"user push text an array", [] { read<fcm_user_data>(bytes("96 90 00 a0 a0 a0 90")); }},
        {"record an integer", [] { read<file_data>(bytes("05")); }},
        {"record a map", [] { read<folder_data>(bytes("80")); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The exception type matters: these bytes are complete and well formed, so a parse error
        // or a lack of bytes would mean that the row's input is broken.
        EXPECT_THROW(row.read_it(), msgpack::type_error);
    }
}

// Starts mostly from a filled record and changes one field at a time, so that a changed answer can
// be traced to that field.
TEST(records, validity)
{
    auto file = test::filled_file();
    EXPECT_TRUE(file->valid());
    file->size = 0;
    EXPECT_FALSE(file->valid());
    auto folder = test::filled_folder();
    folder->size = 0;
    // Unlike a file, a folder may have size 0.
    EXPECT_TRUE(folder->valid());
    auto role = test::filled_role();
    role->name.clear();
    EXPECT_FALSE(role->valid());
    // An empty name makes the role invalid, but not hidden.
    EXPECT_FALSE(role->hidden());
    note_data note;
    note.id = 1;
    EXPECT_TRUE(note.valid());
    auto room = test::filled_room();
    room->type = 0;
    EXPECT_FALSE(room->valid());
    auto user = test::filled_user();
    user->kyber_public_key.clear();
    EXPECT_TRUE(user->valid());
    // The key is still empty here. The check above passed with it empty, so the id alone decides
    // this one.
    user->id = 0;
    EXPECT_FALSE(user->valid());
    // The position is fine; the user id of 0 is what is refused.
    EXPECT_FALSE(mention_data(5, 0).valid());
    fcm_room_data push;
    push.text = "x";
    EXPECT_TRUE(push.valid());
}

// Looks for single lines in the printed records. Secrets and contents, such as cipher_key and
// message text, appear as their length only.
TEST(records, text_forms)
{
    text_data text;
    // The five lowest bits, one for each of the five flag lines that the table expects for this
    // record.
    text.bits = 0x1f;
    // Eight different bytes, so the order shows: the lowest byte, 08, is printed first.
    text.social_id = 0x0102030405060708;
    file_data file;
    file.social_id = 1;
    file.cipher_key = "key";
    // The explicit length keeps the leading zero byte, at which a plain literal would end. The
    // hash prints in Base58: a leading zero byte becomes 1, and 0x39 is 57, the highest digit,
    // which is z.
    file.hash = std::string("\0\x39", 2);
    room_data room;
    // The status is printed as a character, and 65 is A.
    room.status = 65;
    channel_data channel;
    // Printed as four bytes in hex, lowest first, hence 01000000.
    channel.color = 1;
    note_data note;
    note.text = std::string(12, 't');
    voip_data voip;
    voip.data = "abc";
    fcm_room_data push;
    push.text = "hello";
    user_data user;
    user.ed25519_public_key = "\x01\xab";
    role_data role;
    // The two flags together give 5, the number that the "role bits" row expects.
    role.bits = role_data::bit_builtin | role_data::bit_visible;
    // The record below borrows this string, so it has to live until the text has been made.
    const std::string packet = "opus";
    const opus_data opus(packet.data(), packet.size(), false);

    const struct
    {
        const char* name;
        // Made while the table is being filled, so the loop only compares strings.
        std::string printed;
        // A part of the text, not the whole. The closing newline keeps a value of 3 from matching
        // 34.
        std::string expected;
    } rows[] = {
        {"mention", text_of(mention_data(5, 300)), "[mention_data]\nposition: 5\nuser_id: 300\n"},
        {"text bits", text_of(text), "anonymous: 1\n"},
        {"text last", text_of(text), "last: 1\n"},
        {"text owner", text_of(text), "owner: 1\n"},
        {"text quoted_removed", text_of(text), "quoted_removed: 1\n"},
        {"text urgent", text_of(text), "urgent: 1\n"},
        {"text social_id", text_of(text), "social_id: 0807060504030201\n"},
        {"file social_id", text_of(file), "social_id: 0100000000000000\n"},
        {"file key length", text_of(file), "cipher_key: 3\n"},
        {"file hash", text_of(file), "hash: 1z\n"},
        {"file no image", text_of(file), "image_hash: \n"},
        {"file social_id 0", text_of(file_data()), "social_id: \n"},
        {"room status", text_of(room), "status: A\n"},
        {"channel color", text_of(channel), "color: 01000000\n"},
        {"channel no image", text_of(channel), "image_hash: \n"},
        {"note text length", text_of(note), "text: 12\n"},
        {"voip data length", text_of(voip), "data: 3\n"},
        {"push text length", text_of(push), "text: 5\n"},
        {"user key", text_of(user), "ed25519_public_key: 01ab\n"},
        {"role visible", text_of(role), "visible: 1\n"},
        {"role bits", text_of(role), "bits: 5\n"},
        {"opus", text_of(opus), "owner: 0\nsize: 4\n"},
        {"null record", text_of(std::shared_ptr<file_data>()), ""},
        {"record pointer", text_of(std::make_shared<mention_data>(1, 2)), "[mention_data]\nposition: 1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty string is found in any text, so the row for the null record has to demand that
        // nothing at all was printed.
        if (row.expected.empty())
            EXPECT_EQ(row.printed, "");
        else
            EXPECT_NE(row.printed.find(row.expected), std::string::npos) << row.printed;
    }
}

// Covers who holds the packet: a borrowed pointer, an owned copy, a copy from itself, no data, and
// a failed read.
TEST(records, opus_buffers)
{
    const std::string packet(10, 'p');
    const opus_data borrowed(packet.data(), packet.size(), false);
    // Cast to void pointers so that the addresses are compared and printed, whatever byte type
    // data() returns.
    EXPECT_EQ(static_cast<const void*>(borrowed.data()), static_cast<const void*>(packet.data()));
    EXPECT_FALSE(borrowed.owner());
    opus_data owned(packet.data(), packet.size(), true);
    EXPECT_NE(static_cast<const void*>(owned.data()), static_cast<const void*>(packet.data()));
    EXPECT_TRUE(owned.owner());
    EXPECT_TRUE(owned.valid());
    // Copying from its own buffer must not read freed memory.
    owned.set_data(owned.data(), owned.size(), true);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(owned.data()), owned.size()), packet);
    // A null pointer overrides the stated size: 10 becomes 0. Ownership follows the flag even
    // though there is no data.
    const opus_data nothing(nullptr, 10, true);
    EXPECT_FALSE(nothing.valid());
    EXPECT_TRUE(nothing.owner());
    EXPECT_EQ(nothing.size(), 0u);

    opus_data read_back;
    // A bin of length 0 is read without an error, but an empty packet does not count as valid.
    read_back.unpack(bytes("92 90 c4 00"));
    EXPECT_TRUE(read_back.owner());
    EXPECT_FALSE(read_back.valid());
    // A wrong shape leaves the packet that was there.
    EXPECT_THROW(owned.unpack(bytes("93 90 c4 00 c4 00")), msgpack::type_error);
    // The size is still that of the earlier packet, so the refused read did not clear it.
    EXPECT_EQ(owned.size(), 10u);
}

// Records that are read straight from bytes, by constructor or unpack(). They tell cut-off input
// from a short array and ignore what follows the record.
TEST(records, standalone_bytes)
{
    EXPECT_THROW(voip_data{std::string_view()}, msgpack::insufficient_bytes);
    // The header announces six elements and only two follow, so the input is cut off. The next
    // check has a header that says two, which makes the same contents a complete, short record.
    EXPECT_THROW(voip_data(bytes("96 90 01")), msgpack::insufficient_bytes);
    EXPECT_EQ(voip_data(bytes("92 90 01")).bits.load(), 1u);
    const std::string voip = test::filled_voip()->serialize();
    // c1 is a byte that msgpack never uses. Parsing it would throw, as the check on c1 below
    // shows, so the reader must stop at the end of the record.
    EXPECT_EQ(voip_data(voip + bytes("c1 c1")).sequence, 65536u);

    EXPECT_THROW(fcm_room_data{std::string_view()}, msgpack::insufficient_bytes);
    // A header for twelve elements with nothing behind it.
    EXPECT_THROW(fcm_room_data(bytes("9c")), msgpack::insufficient_bytes);
    EXPECT_THROW(fcm_room_data(bytes("c1")), msgpack::parse_error);
    // Reading replaces everything, also the fields the bytes leave out.
    auto push = test::filled_room_push();
    // Only the base part and the bits are given. The text and the room id from the filled push
    // must not survive.
    push->unpack(bytes("92 90 05"));
    EXPECT_EQ(push->bits.load(), 5);
    EXPECT_TRUE(push->text.empty());
    EXPECT_EQ(push->room_id, 0u);
    auto user_push = test::filled_user_push();
    // Packing again and comparing shows that the trailing text neither disturbed the fields nor
    // became part of them.
    EXPECT_EQ(fcm_user_data(user_push->serialize() + "tail").serialize(), user_push->serialize());
    EXPECT_EQ(fcm_user_data(bytes("96 90 00 a0 a0 a0 c4 01 78")).text, "x");
}

} // namespace
} // namespace tav
