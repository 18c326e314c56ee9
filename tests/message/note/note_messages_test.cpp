// The note area's messages: the bytes their bodies open with, the catalogue the factory
// builds, validity at the limits, the upload's name trimming, the constructors that carry a
// request's identity, and the mask accessors.
#include "message/area_messages.h"
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/message_test_util.h"
#include "message/note/note_add_file_request.h"
#include "message/note/note_add_file_response.h"
#include "message/note/note_add_request.h"
#include "message/note/note_edit_request.h"
#include "message/note/note_fieldless_messages.h"
#include "message/note/note_get_file_data_request.h"
#include "message/note/note_get_file_data_response.h"
#include "message/note/note_get_file_image_response.h"
#include "message/note/note_get_file_response.h"
#include "message/note/note_get_image_response.h"
#include "message/note/note_get_response.h"
#include "message/note/note_messages.h"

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

TEST(note_messages, bodies_open_with_their_nesting)
{
    // The bytes are MessagePack array headers, outermost first: 91 to 9f hold 1 to 15 elements,
    // and dc with a two-byte length takes over from 16. Each level packs its base as its first
    // element, so the add request's dc 00 10 is one base and 15 fields of its own. A file message
    // has one 92 more than a note message, for the level that adds the file id. The run ends at
    // 95, the five base fields.
    test::expect_openings({
        {"add request", plain<note_add_request>(), "dc 00 10 92 91 95"},
        {"edit request", plain<note_edit_request>(), "dc 00 11 92 91 95"},
        {"remove request", plain<note_remove_request>(), "91 92 91 95"},
        {"get request", plain<note_get_request>(), "91 92 91 95"},
        {"get_image request", plain<note_get_image_request>(), "91 92 91 95"},
        {"add_file request", plain<note_add_file_request>(), "9f 92 92 91 95"},
        {"get_file_data request", plain<note_get_file_data_request>(), "93 92 92 91 95"},
        {"remove_file request", plain<note_remove_file_request>(), "91 92 92 91 95"},
        {"get_file request", plain<note_get_file_request>(), "91 92 92 91 95"},
        {"get_file_image request", plain<note_get_file_image_request>(), "91 92 92 91 95"},
        {"add response", plain<note_add_response>(), "91 92 92 95"},
        {"edit response", plain<note_edit_response>(), "91 92 92 95"},
        {"remove response", plain<note_remove_response>(), "91 92 92 95"},
        {"get response", plain<note_get_response>(), "92 92 92 95"},
        {"get_image response", plain<note_get_image_response>(), "92 92 92 95"},
        {"remove_file response", plain<note_remove_file_response>(), "91 92 92 92 95"},
        {"add_file response", plain<note_add_file_response>(), "92 92 92 92 95"},
        {"get_file response", plain<note_get_file_response>(), "92 92 92 92 95"},
        {"get_file_data response", plain<note_get_file_data_response>(), "92 92 92 92 95"},
        {"get_file_image response", plain<note_get_file_image_response>(), "92 92 92 92 95"},
        {"add notify", plain<note_add_notify>(), "91 92 92 95"},
        {"edit notify", plain<note_edit_notify>(), "91 92 92 95"},
        {"remove notify", plain<note_remove_notify>(), "91 92 92 95"},
        {"add_file notify", plain<note_add_file_notify>(), "91 92 92 92 95"},
        {"remove_file notify", plain<note_remove_file_notify>(), "91 92 92 92 95"},
    });
}

TEST(note_messages, whole_bodies)
{
    // Inner fields come first. In 92 92 92 95 00 07 00 00 cd 01 2c 00 00 c0 the five base fields
    // end with timestamp 300 (cd 01 2c), then the response level adds 00, the note level adds note
    // id 00, and c0 is the null note.
    const struct
    {
        const char* name;
        maker make;
        const char* body;
    } rows[] = {
        {"remove_file request",
         [] {
             auto request = std::make_shared<note_remove_file_request>();
             request->id = 2;
             request->timestamp = 0;
             request->note_id = 300;
             request->file_id = 9;
             return request;
         },
         "91 92 92 91 95 01 02 00 00 00 cd 01 2c 09"},
        {"get response without a note", plain<note_get_response>(), "92 92 92 95 00 07 00 00 cd 01 2c 00 00 c0"},
        {"get response, a note with three files",
         [] {
             auto response = stamped<note_get_response>();
             response->note = std::make_shared<note_data>();
             // The note packs 21 elements (dc 00 15) with files as the ninth: 93 for three
             // entries, then two files of 19 elements (dc 00 13) around c0. The null entry keeps
             // its place in the list and is not dropped.
             response->note->files = {std::make_shared<file_data>(), nullptr, std::make_shared<file_data>()};
             return response;
         },
         "92 92 92 95 00 07 00 00 cd 01 2c 00 00 dc 00 15 90 00 00 a0 a0 00 00 a0 93 "
         "dc 00 13 90 00 00 a0 00 00 a0 00 a0 00 00 00 00 a0 00 00 00 00 a0 c0 "
         "dc 00 13 90 00 00 a0 00 00 a0 00 a0 00 00 00 00 a0 00 00 00 00 a0 "
         "a0 a0 00 00 00 00 a0 00 00 a0 00 a0"},
        {"get_image response, empty image", plain<note_get_image_response>(),
         "92 92 92 95 00 07 00 00 cd 01 2c 00 00 a0"},
        {"get_file response without a file", plain<note_get_file_response>(),
         "92 92 92 92 95 00 07 00 00 cd 01 2c 00 00 00 c0"},
        {"get_file_data request",
         [] {
             auto request = stamped<note_get_file_data_request>();
             request->note_id = 1;
             request->file_id = 2;
             request->chunk_size = 4096;
             request->offset = 300;
             return request;
         },
         "93 92 92 91 95 01 07 00 00 cd 01 2c 01 02 cd 10 00 cd 01 2c"},
        {"add_file request",
         [] {
             auto request = stamped<note_add_file_request>();
             request->hash = "h";
             request->name = "n";
             request->extra = "x";
             // Sizes 10 and 11 differ so that 0a and 0b show their places: size is the eleventh of
             // the message's 14 own fields and upload_size the last, with width 03 just before it.
             request->size = 10;
             request->upload_size = 11;
             request->width = 3;
             return request;
         },
         "9f 92 92 91 95 01 07 00 00 cd 01 2c 00 00 a1 68 a0 00 a0 a0 00 00 00 a1 6e a1 78 0a 00 03 0b"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex(body_of(*row.make())), row.body);
    }

    // body_of leaves the header out, so it is checked here on a whole frame. Seven bytes make 20
    // characters of hex text, 14 digits and 6 blanks: an array of four with area 04 and type cd 0b
    // ba, which is 3002.
    const auto header = std::make_shared<note_remove_file_request>()->serialize();
    EXPECT_EQ(hex(header).substr(0, 20), "94 01 04 cd 0b ba 01");
}

// The factory builds exactly the catalogue's 25 leaves; any other pair is unknown, before
// the body is looked at.
TEST(note_messages, factory_builds_the_catalogue_only)
{
    std::set<std::pair<std::uint16_t, std::uint16_t>> catalogue;
    // Ten types for each of kinds 1 and 2, then five for kind 3: 20 + 5 = 25 pairs. Kind 1 is a
    // request, 2 a response and 3 a notify.
    for (const std::uint16_t type : {1000, 1004, 2000, 3000, 3002, 4000, 4004, 4005, 4006, 4011}) {
        catalogue.insert({1, type});
        catalogue.insert({2, type});
    }
    for (const std::uint16_t type : {1000, 1004, 2000, 3000, 3002})
        catalogue.insert({3, type});
    std::set<std::pair<std::uint16_t, std::uint16_t>> routed;
    for (const auto& row : note_routes())
        routed.insert({row.kind, row.type});
    EXPECT_EQ(routed, catalogue);

    // Only the header is packed; the body is appended as raw bytes, which lets a test join a
    // header to any body, even one that no message would write.
    const auto frame = [](std::uint16_t kind, std::uint16_t type, const std::string& body) {
        std::string out;
        message_packer packer(out);
        data_header(type, 4, kind, 1).msgpack_pack(packer);
        return out + body;
    };
    // Turns the exception into its text. A call that does not throw yields "no error", which
    // matches no row, and an exception not derived from std::runtime_error passes through and
    // fails the test.
    const auto refusal = [](const std::string& frame_bytes) -> std::string {
        try {
            make_data(frame_bytes);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no error";
    };
    // Each pair is absent from the catalogue above. 4000 is a known type for requests and
    // responses but not for a notify, so {3, 4000} shows that kind and type are matched together.
    const struct
    {
        std::uint16_t kind;
        std::uint16_t type;
        const char* text;
    } rows[] = {
        {1, 4023, "Invalid: note_get_rooms_request_1"},     {3, 4000, "Invalid: note_get_notify_1"},
        {1, 4001, "Invalid: note_get_blacklist_request_1"}, {1, 4007, "Invalid: note_get_files_request_1"},
        {1, 4010, "Invalid: note_get_folders_request_1"},   {2, 2005, "Invalid: note_edit_state_response_1"},
        {1, 1007, "Invalid: note_add_role_request_1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // The first body is a well-formed note request, the second a bare nil. The same text for
        // both shows that the header pair alone decides the refusal.
        EXPECT_EQ(refusal(frame(row.kind, row.type, bytes("91 92 91 95 01 07 00 00 00 05"))), row.text);
        EXPECT_EQ(refusal(frame(row.kind, row.type, bytes("c0"))), row.text);
    }

    // [[[[]], 5]]: the note id is missing, the file id read.
    const auto file = make_data(frame(1, 4004, bytes("91 92 91 90 05")));
    // Stops the test on null, because the next line dereferences the pointer. The static_cast
    // there rests on the pair {1, 4004} building a note_get_file_request.
    ASSERT_TRUE(file);
    const auto& get_file = static_cast<const note_get_file_request&>(*file);
    EXPECT_EQ(get_file.note_id, 0u);
    EXPECT_EQ(get_file.file_id, 5u);
    // A short array leaves the fields it lacks at their defaults and does not throw; it is valid()
    // that then refuses note 0.
    EXPECT_FALSE(get_file.valid());
}

std::string repeat(std::size_t n)
{
    return std::string(n, 'n');
}

TEST(note_messages, validity_at_the_limits)
{
    const auto add = [](std::string name, std::string description) -> maker {
        // Captures by copy, since the returned maker runs after this lambda's parameters are gone;
        // a reference capture would dangle. The makers below do the same.
        return [=] {
            auto request = std::make_shared<note_add_request>();
            request->name = name;
            request->description = description;
            return request;
        };
    };
    const auto edit = [](std::uint32_t mask, std::uint64_t note_id, std::string name,
                         std::string description) -> maker {
        return [=] {
            auto request = std::make_shared<note_edit_request>();
            request->mask = mask;
            request->note_id = note_id;
            request->name = name;
            request->description = description;
            // The text is the same in each edit row, so a refusal comes from the mask, the note
            // id, the name or the description.
            request->text = "t";
            return request;
        };
    };
    const auto upload = [](std::string hash, std::string name, std::uint64_t size, std::uint64_t upload_size,
                           std::uint64_t social_id) -> maker {
        return [=] {
            auto request = std::make_shared<note_add_file_request>();
            request->hash = hash;
            request->name = name;
            request->size = size;
            request->upload_size = upload_size;
            request->social_id = social_id;
            return request;
        };
    };
    const auto download = [](std::uint64_t note_id, std::uint64_t file_id, std::uint32_t chunk_size) -> maker {
        return [=] {
            auto request = std::make_shared<note_get_file_data_request>();
            request->note_id = note_id;
            request->file_id = file_id;
            request->chunk_size = chunk_size;
            return request;
        };
    };
    const auto get_file = [](std::uint64_t note_id, std::uint64_t file_id) -> maker {
        return [=] {
            auto request = std::make_shared<note_get_file_request>();
            request->note_id = note_id;
            request->file_id = file_id;
            return request;
        };
    };
    // A name passes at 256 bytes and fails at 257, a description passes at 512 and fails at 513.
    // An edit also needs a mask bit and a note id, and its description is measured even when the
    // mask names only the text. An upload needs a hash, a name, a size above 0 and an upload_size
    // no smaller than size, so 10 of 10 passes and 9 of 10 fails, while its note and file ids may
    // be 0.
    const struct
    {
        const char* name;
        maker make;
        bool valid;
    } rows[] = {
        {"add: note 0, empty name", add("", ""), true},
        {"add: name of 256 bytes, description of 512", add(repeat(256), repeat(512)), true},
        {"add: name of 257 bytes", add(repeat(257), ""), false},
        {"add: description of 513 bytes", add("n", repeat(513)), false},
        {"edit: mask 0", edit(0, 5, "n", "d"), false},
        {"edit: signature bit only", edit(note_edit_request::mask_signature, 5, "", ""), true},
        {"edit: note 0", edit(note_edit_request::mask_text, 0, "", ""), false},
        {"edit: name of 257 bytes", edit(note_edit_request::mask_name, 5, repeat(257), ""), false},
        {"edit: description of 513 bytes", edit(note_edit_request::mask_text, 5, "", repeat(513)), false},
        {"add_file: ids 0, size 10 of 10", upload("h", "n", 10, 10, 0), true},
        {"add_file: upload_size below size", upload("h", "n", 10, 9, 0), false},
        {"add_file: size 0", upload("h", "n", 0, 10, 0), false},
        {"add_file: no hash", upload("", "n", 10, 10, 0), false},
        {"add_file: no name", upload("h", "", 10, 10, 0), false},
        // Valid until trimmed: the upload then answers it with 9, as the room uploads do.
        {"add_file: plain name of white space", upload("h", " \t", 10, 10, 0), true},
        {"add_file: encrypted name of white space", upload("h", " \t", 10, 10, 7), true},
        {"get_file_data: chunk 0", download(1, 2, 0), false},
        {"get_file_data: offset 0", download(1, 2, 1), true},
        {"get_file_data: file 0", download(1, 0, 1), false},
        {"get_file: file 0", get_file(1, 0), false},
        {"get_file: note and file", get_file(1, 2), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

TEST(note_messages, upload_trims_a_plain_name)
{
    // The name column is both trace label and input. White space goes from both ends while inner
    // blanks stay, so "a  b" keeps its two. A nonzero social_id or a cipher_text marks the name as
    // encrypted, and it must then stay byte for byte as it is.
    const struct
    {
        const char* name;
        std::string cipher_text;
        std::uint64_t social_id;
        const char* expected;
    } rows[] = {
        {" my file\t", "", 0, "my file"},
        {"\r\n\v\f a  b \n", "", 0, "a  b"},
        {"   ", "", 0, ""},
        {"", "", 0, ""},
        {" my file\t", "", 7, " my file\t"},
        {" my file\t", "k", 0, " my file\t"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        note_add_file_request request;
        request.name = row.name;
        request.cipher_text = row.cipher_text;
        request.social_id = row.social_id;
        // validate() edits the request in place, while valid() is const and accepts a plain name
        // of blanks. Such a name ends up empty here, without an exception.
        request.validate();
        EXPECT_EQ(request.name, row.expected);
    }
}

// The request a response or notify is made from: id 7, padding 32, note 5, file 9.
template <class R>
std::shared_ptr<R> request_of()
{
    auto request = std::make_shared<R>();
    request->id = 7;
    // Padding 32 shows as 20 in the hex bodies, easy to tell from the other fields; it must appear
    // in the responses and not in the notifies.
    request->padding = 32;
    request->note_id = 5;
    // Requests on the note level have no file_id member; the requires test drops the assignment
    // for them at compile time, so one template serves both levels.
    if constexpr (requires { request->file_id; })
        request->file_id = 9;
    return request;
}

template <class Message, class Request>
maker made_from()
{
    return [] { return std::make_shared<Message>(request_of<Request>()); };
}

// A response or notify made from a request carries its identity: id, area, the ids of every
// level, and (responses) the request's type and padding; a notify keeps its own type and
// carries no padding of the requester's.
TEST(note_messages, made_from_the_request)
{
    // In 91 92 92 95 00 07 00 20 00 00 05 the base fields are 00, id 07, 00, padding 20 and
    // timestamp 00, followed by the response level's 00 and note id 05. The matching notify has 00
    // in place of 20. The last row makes a remove notify from a get request and still expects type
    // 3000, so the type comes from the notify's own class.
    const struct
    {
        const char* name;
        maker make;
        std::uint16_t kind;
        std::uint16_t type;
        const char* body;
    } rows[] = {
        {"add response", made_from<note_add_response, note_add_request>(), 2, 1000, "91 92 92 95 00 07 00 20 00 00 05"},
        {"get response", made_from<note_get_response, note_get_request>(), 2, 4000,
         "92 92 92 95 00 07 00 20 00 00 05 c0"},
        {"get_image response", made_from<note_get_image_response, note_get_image_request>(), 2, 4011,
         "92 92 92 95 00 07 00 20 00 00 05 a0"},
        {"add_file response", made_from<note_add_file_response, note_add_file_request>(), 2, 1004,
         "92 92 92 92 95 00 07 00 20 00 00 05 09 00"},
        {"get_file response", made_from<note_get_file_response, note_get_file_request>(), 2, 4004,
         "92 92 92 92 95 00 07 00 20 00 00 05 09 c0"},
        {"get_file_data response", made_from<note_get_file_data_response, note_get_file_data_request>(), 2, 4005,
         "92 92 92 92 95 00 07 00 20 00 00 05 09 00"},
        {"remove_file response", made_from<note_remove_file_response, note_remove_file_request>(), 2, 3002,
         "91 92 92 92 95 00 07 00 20 00 00 05 09"},
        {"add notify", made_from<note_add_notify, note_add_request>(), 3, 1000, "91 92 92 95 00 07 00 00 00 00 05"},
        {"edit notify", made_from<note_edit_notify, note_edit_request>(), 3, 2000, "91 92 92 95 00 07 00 00 00 00 05"},
        {"add_file notify", made_from<note_add_file_notify, note_add_file_request>(), 3, 1004,
         "91 92 92 92 95 00 07 00 00 00 00 05 09"},
        {"remove_file notify", made_from<note_remove_file_notify, note_remove_file_request>(), 3, 3002,
         "91 92 92 92 95 00 07 00 00 00 00 05 09"},
        {"remove notify of another request", made_from<note_remove_notify, note_get_request>(), 3, 3000,
         "91 92 92 95 00 07 00 00 00 00 05"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto message = row.make();
        // Puts a known value in the timestamp, whatever the constructor left there, because the
        // whole body is compared.
        message->timestamp = 0;
        EXPECT_EQ(message->kind, row.kind);
        EXPECT_EQ(message->area, 4);
        EXPECT_EQ(message->type, row.type);
        EXPECT_FALSE(message->has_flag(data::flag_response));
        EXPECT_EQ(hex(body_of(*message)), row.body);
    }
}

TEST(note_messages, mask_and_flag_accessors)
{
    using edit_test = bool (note_edit_request::*)() const;
    // The order is part of the test: the accessor at index i must answer to bit i, so
    // edit_cipher_text is bit 1 and edit_social_id bit 13. A new mask bit goes at its own index,
    // and the bound 15 in both loops must grow with it.
    const edit_test edits[] = {
        &note_edit_request::edit_category,     &note_edit_request::edit_cipher_text,
        &note_edit_request::edit_color,        &note_edit_request::edit_description,
        &note_edit_request::edit_glyph,        &note_edit_request::edit_image,
        &note_edit_request::edit_image_hash,   &note_edit_request::edit_image_height,
        &note_edit_request::edit_image_size,   &note_edit_request::edit_image_width,
        &note_edit_request::edit_name,         &note_edit_request::edit_rank,
        &note_edit_request::edit_signature,    &note_edit_request::edit_social_id,
        &note_edit_request::edit_text,
    };
    note_edit_request edit;
    for (std::uint32_t bit = 0; bit < 15; ++bit) {
        SCOPED_TRACE(bit);
        edit.mask = 1u << bit;
        for (std::uint32_t other = 0; other < 15; ++other)
            EXPECT_EQ((edit.*edits[other])(), other == bit);
        // Two fields count as encryption, the cipher text (bit 1) and the social id (bit 13), so
        // this accessor cannot be in the table, where each entry answers to one bit.
        EXPECT_EQ(edit.edit_encryption(), bit == 1 || bit == 13);
    }
    edit.mask = 0xffff8000u; // bits without a field
    for (const auto test : edits)
        EXPECT_FALSE((edit.*test)());
    EXPECT_FALSE(edit.edit_encryption());

    // Either field alone makes a message encrypted. The same rows run on the add, edit and upload
    // requests, so the three must agree.
    const struct
    {
        const char* name;
        std::string cipher_text;
        std::uint64_t social_id;
        bool encrypted;
    } rows[] = {
        {"plain", "", 0, false},
        {"social id", "", 5, true},
        {"cipher text", "k", 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        note_add_request add;
        add.cipher_text = row.cipher_text;
        add.social_id = row.social_id;
        EXPECT_EQ(add.encrypted(), row.encrypted);
        note_edit_request changed;
        changed.cipher_text = row.cipher_text;
        changed.social_id = row.social_id;
        EXPECT_EQ(changed.encrypted(), row.encrypted);
        note_add_file_request file;
        file.cipher_text = row.cipher_text;
        file.social_id = row.social_id;
        EXPECT_EQ(file.encrypted(), row.encrypted);
    }

    // A new request starts with the flag clear, so the second check passes only if set_flag took
    // effect.
    note_add_file_request file;
    EXPECT_FALSE(file.animation());
    file.set_flag(note_add_file_request::flag_animation, true);
    EXPECT_TRUE(file.animation());
}

} // namespace
} // namespace tav
