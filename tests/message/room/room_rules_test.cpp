// The rules of the room messages that their field lists do not state on their own: rules
// that span fields or replace a base's, trimming, the identifiers a response or notify takes
// from its request, `empty`, the factory's special cases and the attachment reader.
#include "../area_messages.h"
#include "../message_test_util.h"
#include "../wire_layout.h"

#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/room/room_add_file_notify.h"
#include "message/room/room_add_file_request.h"
#include "message/room/room_add_file_response.h"
#include "message/room/room_add_folder_notify.h"
#include "message/room/room_add_folder_request.h"
#include "message/room/room_add_request.h"
#include "message/room/room_add_text_file_request.h"
#include "message/room/room_add_text_file_response.h"
#include "message/room/room_add_text_request.h"
#include "message/room/room_add_voip_user_data_request.h"
#include "message/room/room_add_voip_user_request.h"
#include "message/room/room_add_voip_user_response.h"
#include "message/room/room_edit_file_request.h"
#include "message/room/room_edit_folder_request.h"
#include "message/room/room_edit_request.h"
#include "message/room/room_edit_state_request.h"
#include "message/room/room_edit_text_request.h"
#include "message/room/room_fieldless_messages.h"
#include "message/room/room_get_file_audio_data_response.h"
#include "message/room/room_get_file_audio_request.h"
#include "message/room/room_get_file_audio_response.h"
#include "message/room/room_get_file_data_request.h"
#include "message/room/room_get_file_data_response.h"
#include "message/room/room_get_file_image_response.h"
#include "message/room/room_get_file_response.h"
#include "message/room/room_get_files_folders_request.h"
#include "message/room/room_get_files_folders_response.h"
#include "message/room/room_get_files_request.h"
#include "message/room/room_get_files_response.h"
#include "message/room/room_get_folder_image_response.h"
#include "message/room/room_get_folder_response.h"
#include "message/room/room_get_folders_request.h"
#include "message/room/room_get_folders_response.h"
#include "message/room/room_get_image_response.h"
#include "message/room/room_get_response.h"
#include "message/room/room_get_text_file_audio_data_response.h"
#include "message/room/room_get_text_file_audio_request.h"
#include "message/room/room_get_text_file_audio_response.h"
#include "message/room/room_get_text_file_data_request.h"
#include "message/room/room_get_text_file_data_response.h"
#include "message/room/room_get_text_file_image_response.h"
#include "message/room/room_get_text_file_response.h"
#include "message/room/room_get_text_response.h"
#include "message/room/room_get_texts_request.h"
#include "message/room/room_get_texts_response.h"
#include "message/room/room_get_voip_users_response.h"
#include "message/room/room_messages.h"
#include "message/room/room_mute_voip_user_request.h"
#include "message/room/room_remove_voip_user_request.h"
#include "message/room/room_search_files_folders_request.h"
#include "message/room/room_search_files_folders_response.h"
#include "message/room/room_search_files_request.h"
#include "message/room/room_search_files_response.h"
#include "message/room/room_search_folders_request.h"
#include "message/room/room_search_folders_response.h"
#include "message/room/room_search_texts_request.h"
#include "message/room/room_search_texts_response.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace tav {
namespace {

using test::bytes;
using test::error_text;
using test::frame;

// Every message starts in channel 3 and room 9, so a row has to state only what it changes. A row
// about a missing identifier must set it back to 0 itself. T needs a default constructor and both
// members, or the template does not compile.
template <class T>
std::shared_ptr<T> in_room()
{
    auto message = std::make_shared<T>();
    message->channel_id = 3;
    message->room_id = 9;
    return message;
}

// Returns a maker instead of a message, so each call builds a fresh object and no row can see
// another's changes. The caller names T explicitly. That fixes the parameter type of the
// std::function, which is why the rows can pass generic lambdas taking `auto&`.
template <class T>
std::function<std::shared_ptr<data>()> with(std::function<void(T&)> change)
{
    // `change` is captured by copy because the maker outlives the expression that passed it in. A
    // reference would dangle by the time the loop calls the maker.
    return [change] {
        auto message = in_room<T>();
        // Runs after in_room has set the identifiers, so a change may override them, as the rows
        // with channel 0 or room 0 do.
        change(*message);
        return message;
    };
}

// Builds non-null entries whose first argument runs from 0 to count - 1. The rows use it only to
// reach a given list length: 32 is accepted and 33 refused, for new and edited texts alike.
std::vector<std::shared_ptr<mention_data>> mentions(std::size_t count)
{
    std::vector<std::shared_ptr<mention_data>> list;
    // With a count of 0 the loop does not run and the list stays empty, which is what the
    // edit_text rows without mentions pass.
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(std::make_shared<mention_data>(static_cast<std::uint32_t>(i), 5));
    return list;
}

// Each row calls valid() on one message. Most refusals sit beside an accepted row that differs in
// one value, so a failure points at a single rule. When adding a limit, add both sides of it, as
// with the room name of 128 and 129 characters.
TEST(room_rules, validity_edges)
{
    // A valid new room is the starting point, and the row's change is applied last so that it can
    // spoil one field. The room identifier from in_room is put back to 0 first, as the accepted
    // "room 0" row expects. The row with channel 0 sets room 9 again and is refused.
    const auto add = [](std::function<void(room_add_request&)> change) {
        return with<room_add_request>([change](room_add_request& m) {
            m.room_id = 0;
            m.name = "lobby";
            m.room_type = 1;
            change(m);
        });
    };
    // Supplies a hash and a name so that the two sizes alone decide the outcome. Sizes (1, 1)
    // pass, and (1, 0) fails because the upload is smaller than the file. (0, 5) fails although
    // the upload is the larger, so a size of 0 is refused by itself.
    const auto file = [](std::uint64_t size, std::uint64_t upload_size) {
        return with<room_add_file_request>([=](room_add_file_request& m) {
            m.hash = std::string(64, 'h');
            m.name = "a.txt";
            m.size = size;
            m.upload_size = upload_size;
        });
    };
    // The same size relation on the attachment request: for a size of 10, an upload of 9 is
    // refused while 10 and 38 are accepted. The upload size is therefore a lower-bound check, not
    // an equality, and may exceed the file's size.
    const auto attachment = [](std::uint64_t size, std::uint64_t upload_size) {
        return with<room_add_text_file_request>([=](room_add_text_file_request& m) {
            m.hash = std::string(64, 'h');
            m.name = "a.txt";
            m.size = size;
            m.upload_size = upload_size;
        });
    };
    // The bit rate is not a plain range. Positive values pass up to INT32_MAX, 0 fails, and of the
    // negative values tried only -1 and -1000 pass, while -2 and -1001 fail. Testing `>= -1000`
    // would wrongly let -2 through. Both durations must also be nonzero. The parameter `frame`
    // hides the imported test::frame inside this lambda.
    const auto audio = [](std::int32_t bit_rate, std::uint32_t buffer, std::uint32_t frame) {
        return with<room_get_file_audio_request>([=](room_get_file_audio_request& m) {
            m.file_id = 11;
            m.bit_rate = bit_rate;
            m.buffer_duration = buffer;
            m.frame_duration = frame;
        });
    };
    // The mask bits used here are 2 for mentions and 8 for text, the same ones the mask setter
    // test switches. Mask 2 with 32 mentions passes without text, whereas mask 16 with neither
    // text nor mentions is refused.
    const auto edit_text = [](std::uint64_t text_id, std::uint32_t mask, std::size_t count, std::string text) {
        return with<room_edit_text_request>([=](room_edit_text_request& m) {
            m.text_id = text_id;
            m.mask = mask;
            // The list is built when the maker runs, from the captured count; `mentions` on the
            // right is the helper function, not the member.
            m.mentions = mentions(count);
            m.text = text;
        });
    };
    // Some rows pin results that are easy to break. An edit is refused with mask 0, but a field
    // outside the mask is not checked: a room name of 300 passes when only bit 12 (4096) is set. A
    // folder name of 10000 passes, so the 128 limit of room names does not apply to it. One null
    // mention, or a file count of 1, counts as content for a new text. A request to get a room may
    // have channel 0, its response may not.
    const struct
    {
        // Used only as the trace label, so it should say which value the row varies.
        const char* name;
        // Typed on the base class so that one table can hold makers for different message types;
        // valid() is then called through `data`.
        std::function<std::shared_ptr<data>()> make;
        bool valid;
    } rows[] = {
        {"add: name of 128", add([](auto& m) { m.name.assign(128, 'n'); }), true},
        {"add: name of 129", add([](auto& m) { m.name.assign(129, 'n'); }), false},
        {"add: empty name", add([](auto& m) { m.name.clear(); }), false},
        {"add: description of 256", add([](auto& m) { m.description.assign(256, 'd'); }), true},
        {"add: description of 257", add([](auto& m) { m.description.assign(257, 'd'); }), false},
        {"add: type 0", add([](auto& m) { m.room_type = 0; }), false},
        {"add: channel 0, room set", add([](auto& m) { m.channel_id = 0; m.room_id = 9; }), false},
        {"add: room 0", add([](auto&) {}), true},
        {"edit: mask 0", with<room_edit_request>([](auto& m) { m.name = "x"; }), false},
        {"edit: colour only, name of 300", with<room_edit_request>([](auto& m) { m.mask = 1u << 12; m.name.assign(300, 'n'); }), true},
        {"edit_state: mask 0", with<room_edit_state_request>([](auto&) {}), false},
        {"edit_state: mute", with<room_edit_state_request>([](auto& m) { m.mask = 2; }), true},
        {"add_file: size 1, upload 1", file(1, 1), true},
        {"add_file: upload below size", file(1, 0), false},
        {"add_file: size 0", file(0, 5), false},
        {"add_file: no hash", with<room_add_file_request>([](auto& m) { m.name = "a"; m.size = m.upload_size = 1; }), false},
        {"edit_file: file 0", with<room_edit_file_request>([](auto& m) { m.mask = 1; }), false},
        {"edit_file: mask 0", with<room_edit_file_request>([](auto& m) { m.file_id = 11; }), false},
        {"edit_file: mask 4", with<room_edit_file_request>([](auto& m) { m.file_id = 11; m.mask = 4; }), true},
        {"add_folder: folder 0", with<room_add_folder_request>([](auto& m) { m.name = "d"; }), true},
        {"add_folder: empty name", with<room_add_folder_request>([](auto&) {}), false},
        {"add_folder: room 0", with<room_add_folder_request>([](auto& m) { m.name = "d"; m.room_id = 0; }), false},
        {"add_folder: name of 10000", with<room_add_folder_request>([](auto& m) { m.name.assign(10000, 'd'); }), true},
        {"edit_folder: mask 0", with<room_edit_folder_request>([](auto& m) { m.folder_id = 12; }), false},
        {"edit_folder: folder 0", with<room_edit_folder_request>([](auto& m) { m.mask = 0x20; }), false},
        {"edit_folder: name", with<room_edit_folder_request>([](auto& m) { m.mask = 0x20; m.folder_id = 12; }), true},
        {"add_text: hi", with<room_add_text_request>([](auto& m) { m.text = "hi"; }), true},
        {"add_text: room 0", with<room_add_text_request>([](auto& m) { m.text = "hi"; m.room_id = 0; }), false},
        {"add_text: no content", with<room_add_text_request>([](auto&) {}), false},
        {"add_text: a null mention", with<room_add_text_request>([](auto& m) { m.mentions.resize(1); }), true},
        {"add_text: one file", with<room_add_text_request>([](auto& m) { m.files = 1; }), true},
        {"add_text: 32 mentions", with<room_add_text_request>([](auto& m) { m.mentions = mentions(32); }), true},
        {"add_text: 33 mentions", with<room_add_text_request>([](auto& m) { m.mentions = mentions(33); }), false},
        {"edit_text: urgent only, no content", edit_text(13, 16, 0, ""), false},
        {"edit_text: text 0", edit_text(0, 8, 0, "hi"), false},
        {"edit_text: mask 0", edit_text(13, 0, 0, "hi"), false},
        {"edit_text: 32 mentions", edit_text(13, 2, 32, ""), true},
        {"edit_text: 33 mentions", edit_text(13, 2, 33, ""), false},
        {"add_text_file: upload below size", attachment(10, 9), false},
        {"add_text_file: upload equal", attachment(10, 10), true},
        {"add_text_file: upload above", attachment(10, 38), true},
        {"add_voip_user: user 0", with<room_add_voip_user_request>([](auto&) {}), true},
        {"voip key: empty", with<room_add_voip_user_response>([](auto& m) { m.user_id = 14; m.key_created = 1; }), false},
        {"voip key: no time", with<room_add_voip_user_response>([](auto& m) { m.user_id = 14; m.key = "k"; }), false},
        {"voip key", with<room_add_voip_user_response>([](auto& m) { m.user_id = 14; m.key = "k"; m.key_created = 1; }), true},
        {"voice data: empty", with<room_add_voip_user_data_request>([](auto&) {}), true},
        {"voice data: room 0", with<room_add_voip_user_data_request>([](auto& m) { m.room_id = 0; }), false},
        {"audio: bit rate -1000", audio(-1000, 100, 20), true},
        {"audio: bit rate -1", audio(-1, 100, 20), true},
        {"audio: bit rate 1", audio(1, 100, 20), true},
        {"audio: bit rate max", audio(INT32_MAX, 100, 20), true},
        {"audio: bit rate 0", audio(0, 100, 20), false},
        {"audio: bit rate -2", audio(-2, 100, 20), false},
        {"audio: bit rate -1001", audio(-1001, 100, 20), false},
        {"audio: no buffer", audio(64000, 0, 20), false},
        {"audio: no frame", audio(64000, 100, 0), false},
        {"audio response: a figure 0",
         with<room_get_file_audio_response>([](auto& m) { m.file_id = 11; m.channels = m.packets = m.frame_size = m.sample_rate = 1; }), false},
        {"audio response",
         with<room_get_file_audio_response>([](auto& m) { m.file_id = 11; m.channels = m.packets = m.frame_size = m.sample_rate = m.file_sample_rate = 1; }), true},
        {"file data: chunk 0", with<room_get_file_data_request>([](auto& m) { m.file_id = 11; }), false},
        {"file data: chunk 1", with<room_get_file_data_request>([](auto& m) { m.file_id = 11; m.chunk_size = 1; }), true},
        {"search texts: empty", with<room_search_texts_request>([](auto&) {}), false},
        {"search texts", with<room_search_texts_request>([](auto& m) { m.text = "a"; }), true},
        {"search files: empty", with<room_search_files_request>([](auto&) {}), true},
        {"mute: user 0", with<room_mute_voip_user_request>([](auto&) {}), false},
        {"mute", with<room_mute_voip_user_request>([](auto& m) { m.user_id = 14; }), true},
        {"leave: user 0", with<room_remove_voip_user_request>([](auto&) {}), true},
        {"leave answer: user 0", with<room_remove_voip_user_response>([](auto&) {}), false},
        {"response: channel 0", with<room_get_response>([](auto& m) { m.channel_id = 0; }), false},
        {"request: channel 0", with<room_get_request>([](auto& m) { m.channel_id = 0; }), true},
        {"attachment image: text 0", with<room_get_text_file_image_request>([](auto& m) { m.file_id = 11; }), false},
        {"3010 answer: status 1",
         with<room_remove_text_file_response>([](auto& m) { m.text_id = 13; m.file_id = 11; m.status = data_status::error; }), false},
    };
    // Expectations, not assertions, are used so that one failing row does not hide the rows after
    // it. The trace adds the row's name, since they all fail on the same source line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.make()->valid(), row.valid);
    }
}

// Names lose their outer blanks during validate(), and only when the message is not ciphered. The
// add requests are ciphered here through a nonzero social_id, the edit requests through flags of 2
// or 3. A ciphered name must come back byte for byte, because cutting bytes that merely look like
// blanks would damage the ciphertext.
TEST(room_rules, trimming)
{
    // Two blanks in front, a blank and a tab behind, so trimming one end only, or spaces only,
    // does not give "Docs".
    const std::string blanked = "  Docs \t";
    // `decltype(*message)` depends on the first argument and is not deduced, so the rows' generic
    // lambdas convert to the std::function without naming the message type. The name is returned
    // by value because the message dies with the call.
    const auto trimmed = [](auto message, const std::string& name, std::function<void(decltype(*message)&)> change) {
        message->name = name;
        // Must come before validate(): the social_id or flags set here decide whether the name is
        // trimmed.
        change(*message);
        // No verdict is read. The add_file rows have no hash or size and would not pass as valid,
        // yet their names are still expected to be trimmed, so trimming may not depend on the
        // other checks succeeding.
        message->validate();
        return message->name;
    };
    // The "only blanks" row lists space, tab, newline, vertical tab, form feed and carriage
    // return, and expects an empty string. The "no rename" row has mask 2 and is still trimmed, so
    // trimming does not wait for the name's mask bit. The last row keeps the blanks of a room's
    // own name even without a cipher.
    const struct
    {
        const char* name;
        // The row lambdas capture `blanked` and `trimmed` by reference, which holds because they
        // run within this test body.
        std::function<std::string()> run;
        const char* expected;
    } rows[] = {
        {"add_file, plain", [&] { return trimmed(in_room<room_add_file_request>(), blanked, [](auto&) {}); }, "Docs"},
        {"add_file, ciphered", [&] { return trimmed(in_room<room_add_file_request>(), blanked, [](auto& m) { m.social_id = 9; }); }, "  Docs \t"},
        {"add_file, only blanks", [&] { return trimmed(in_room<room_add_file_request>(), " \t\n\v\f\r ", [](auto&) {}); }, ""},
        {"edit_file, plain, no rename", [&] { return trimmed(in_room<room_edit_file_request>(), blanked, [](auto& m) { m.mask = 2; }); }, "Docs"},
        {"edit_file, ciphered", [&] { return trimmed(in_room<room_edit_file_request>(), blanked, [](auto& m) { m.flags = 2; }); }, "  Docs \t"},
        {"add_folder, plain", [&] { return trimmed(in_room<room_add_folder_request>(), blanked, [](auto&) {}); }, "Docs"},
        {"add_folder, ciphered", [&] { return trimmed(in_room<room_add_folder_request>(), blanked, [](auto& m) { m.social_id = 7; }); }, "  Docs \t"},
        {"edit_folder, plain", [&] { return trimmed(in_room<room_edit_folder_request>(), blanked, [](auto&) {}); }, "Docs"},
        {"edit_folder, ciphered", [&] { return trimmed(in_room<room_edit_folder_request>(), blanked, [](auto& m) { m.flags = 3; }); }, "  Docs \t"},
        {"add_text_file, plain", [&] { return trimmed(in_room<room_add_text_file_request>(), "   ", [](auto&) {}); }, ""},
        {"add_text_file, ciphered", [&] { return trimmed(in_room<room_add_text_file_request>(), "   ", [](auto& m) { m.social_id = 5; }); }, "   "},
        {"add: a room name is not trimmed", [&] { return trimmed(in_room<room_add_request>(), blanked, [](auto&) {}); }, "  Docs \t"},
    };
    // Comparing a std::string with the `const char*` goes by content, so an exact match is
    // required, blanks included.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(), row.expected);
    }
}

// A response or notify built from its request starts with every identifier of it.
template <class Answer, class Request>
void copies()
{
    // Each identifier gets a different number, so an answer that copies one into the place of
    // another fails: for example, a text_id of 11 would reveal that file_id was taken. Everything
    // is set before the answer is constructed, since its constructor is what is under test.
    auto request = std::make_shared<Request>();
    request->id = 7;
    request->padding = 64;
    // Set only to show that it is not carried over: the answer must start with sender 0, not 99.
    request->sender_id = 99;
    request->channel_id = 3;
    request->room_id = 9;
    // Request types differ in which identifiers they have. The `requires` test is made at compile
    // time and drops the assignment for a type without the member, so one template serves them
    // all.
    if constexpr (requires { request->file_id; })
        request->file_id = 11;
    if constexpr (requires { request->folder_id; })
        request->folder_id = 12;
    if constexpr (requires { request->text_id; })
        request->text_id = 13;
    if constexpr (requires { request->user_id; })
        request->user_id = 14;
    const Answer answer(request);
    // Every instantiation shares these lines, so the trace is what tells which answer failed.
    SCOPED_TRACE(test::text_of(answer));
    EXPECT_EQ(answer.id, 7u);
    // A notify carries none of the requester's padding.
    EXPECT_EQ(answer.padding, answer.kind == code(data_kind::notify) ? 0 : 64);
    EXPECT_EQ(answer.sender_id, 0u);
    EXPECT_EQ(answer.flags.load(), 0u);
    // Kind, area and type are compared with the answer's own constants, not with the request's
    // values.
    EXPECT_EQ(answer.kind, code(Answer::message_kind));
    EXPECT_EQ(answer.area, code(data_area::room));
    // The audio data responses answer under a type of their own, never the request's.
    EXPECT_EQ(answer.type, code(Answer::message_type));
    // Checked without a `requires` guard: an answer class without channel_id or room_id stops the
    // build.
    EXPECT_EQ(answer.channel_id, 3u);
    EXPECT_EQ(answer.room_id, 9u);
    // Both members are named, so the check is made only when answer and request share the
    // identifier. One that exists on the answer alone has nothing to be compared with and is
    // passed over, here and in the three blocks below.
    if constexpr (requires { answer.file_id; request->file_id; }) {
        EXPECT_EQ(answer.file_id, request->file_id);
    }
    if constexpr (requires { answer.folder_id; request->folder_id; }) {
        EXPECT_EQ(answer.folder_id, request->folder_id);
    }
    if constexpr (requires { answer.text_id; request->text_id; }) {
        EXPECT_EQ(answer.text_id, request->text_id);
    }
    if constexpr (requires { answer.user_id; request->user_id; }) {
        EXPECT_EQ(answer.user_id, request->user_id);
    }
}

TEST(room_rules, answers_carry_the_request_identifiers)
{
    // All instantiations have the type void(), so the braces form a list of plain function
    // pointers. One request may appear several times: the file audio request is paired with both
    // its description and its data response. A new answer class is not covered until its pair is
    // added by hand. Editing a room's state and adding a text file have no notify line, in step
    // with the factory test, which expects types 2005 and 1009 to be rejected as notifies.
    for (const auto check : {
        copies<room_add_response, room_add_request>,
        copies<room_add_notify, room_add_request>,
        copies<room_edit_response, room_edit_request>,
        copies<room_edit_notify, room_edit_request>,
        copies<room_edit_state_response, room_edit_state_request>,
        copies<room_add_file_response, room_add_file_request>,
        copies<room_add_file_notify, room_add_file_request>,
        copies<room_edit_file_response, room_edit_file_request>,
        copies<room_edit_file_notify, room_edit_file_request>,
        copies<room_add_folder_response, room_add_folder_request>,
        copies<room_add_folder_notify, room_add_folder_request>,
        copies<room_edit_folder_response, room_edit_folder_request>,
        copies<room_edit_folder_notify, room_edit_folder_request>,
        copies<room_add_text_response, room_add_text_request>,
        copies<room_add_text_notify, room_add_text_request>,
        copies<room_add_text_file_response, room_add_text_file_request>,
        copies<room_edit_text_response, room_edit_text_request>,
        copies<room_edit_text_notify, room_edit_text_request>,
        copies<room_add_voip_user_response, room_add_voip_user_request>,
        copies<room_add_voip_user_notify, room_add_voip_user_request>,
        copies<room_get_response, room_get_request>,
        copies<room_get_image_response, room_get_image_request>,
        copies<room_remove_response, room_remove_request>,
        copies<room_remove_notify, room_remove_request>,
        copies<room_get_file_response, room_get_file_request>,
        copies<room_get_file_image_response, room_get_file_image_request>,
        copies<room_remove_file_response, room_remove_file_request>,
        copies<room_remove_file_notify, room_remove_file_request>,
        copies<room_get_text_file_response, room_get_text_file_request>,
        copies<room_get_text_file_image_response, room_get_text_file_image_request>,
        copies<room_remove_text_file_response, room_remove_text_file_request>,
        copies<room_get_folder_response, room_get_folder_request>,
        copies<room_get_folder_image_response, room_get_folder_image_request>,
        copies<room_remove_folder_response, room_remove_folder_request>,
        copies<room_remove_folder_notify, room_remove_folder_request>,
        copies<room_get_files_response, room_get_files_request>,
        copies<room_get_folders_response, room_get_folders_request>,
        copies<room_get_files_folders_response, room_get_files_folders_request>,
        copies<room_search_files_response, room_search_files_request>,
        copies<room_search_folders_response, room_search_folders_request>,
        copies<room_search_texts_response, room_search_texts_request>,
        copies<room_search_files_folders_response, room_search_files_folders_request>,
        copies<room_get_file_data_response, room_get_file_data_request>,
        copies<room_get_text_file_data_response, room_get_text_file_data_request>,
        copies<room_get_file_audio_response, room_get_file_audio_request>,
        copies<room_get_file_audio_data_response, room_get_file_audio_request>,
        copies<room_get_text_file_audio_response, room_get_text_file_audio_request>,
        copies<room_get_text_file_audio_data_response, room_get_text_file_audio_request>,
        copies<room_get_text_response, room_get_text_request>,
        copies<room_get_texts_response, room_get_texts_request>,
        copies<room_remove_text_response, room_remove_text_request>,
        copies<room_remove_text_notify, room_remove_text_request>,
        copies<room_get_voip_users_response, room_get_voip_users_request>,
        copies<room_mute_voip_user_response, room_mute_voip_user_request>,
        copies<room_remove_voip_user_response, room_remove_voip_user_request>,
        copies<room_remove_voip_user_notify, room_remove_voip_user_request>,
         }) {
        check();
    }

    // parent_id is not among the identifiers that copies() fills, so the folder notify needs a
    // check of its own.
    auto folder = std::make_shared<room_add_folder_request>();
    folder->parent_id = 12;
    EXPECT_EQ(room_add_folder_notify(folder).parent_id, 12u);
    // copies() compares the type with the class's own constant and would follow it if it changed.
    // The literals 4033 and 4031 pin the numbers that go on the wire.
    auto audio = std::make_shared<room_get_text_file_audio_request>();
    EXPECT_EQ(room_get_text_file_audio_data_response(audio).type, 4033);
    EXPECT_EQ(room_get_file_audio_data_response(std::make_shared<room_get_file_audio_request>()).type, 4031);
}

// empty() goes by the length of the list, not by what the entries point to. A resize to 1 adds a
// null entry and is enough to make the response count as filled.
TEST(room_rules, empty_counts_null_entries)
{
    room_get_files_response files;
    EXPECT_TRUE(files.empty());
    files.files.resize(1);
    EXPECT_FALSE(files.empty());
    room_get_files_folders_response both;
    EXPECT_TRUE(both.empty());
    // Filling the folders while the files stay empty shows that either list alone makes the
    // combined response non-empty.
    both.folders.resize(1);
    EXPECT_FALSE(both.empty());
    room_search_texts_response texts;
    texts.texts.resize(1);
    EXPECT_FALSE(texts.empty());
    room_get_voip_users_response users;
    EXPECT_TRUE(users.empty());
    // A stream's last, empty batch is still a message to write.
    EXPECT_FALSE(room_get_file_audio_data_response().empty());
    // A response for a single text is not a list, so even a default-built one is not empty.
    EXPECT_FALSE(room_get_text_response().empty());
}

// Each setter must touch its own bit only. Text is 8 and mentions 2, so both give 10; clearing
// text leaves 2, and clearing mentions leaves 0. At 0 has_changes() is false, which agrees with
// the mask 0 row that valid() refuses.
TEST(room_rules, edit_text_mask_setters)
{
    room_edit_text_request request;
    request.set_text(true);
    request.set_mentions(true);
    EXPECT_EQ(request.mask.load(), 10u);
    request.set_text(false);
    EXPECT_EQ(request.mask.load(), 2u);
    EXPECT_TRUE(request.has_mentions());
    EXPECT_FALSE(request.has_text());
    EXPECT_TRUE(request.has_changes());
    request.set_mentions(false);
    EXPECT_FALSE(request.has_changes());
}

// In these frames kind 1 is a request, 2 a response and 3 a notify. make_data has three outcomes
// to keep apart: a message, a null pointer, and an error whose text names the combination that was
// turned down.
TEST(room_rules, factory_special_cases)
{
    // Carries the values read back further down: flags 1, id 7, timestamp 5, channel 3 and room 9.
    // The voice packet check at the end relies on the same flags value.
    const std::string request_body = bytes("93 91 95 01 07 00 00 05 03 09");
    const std::string answer_body = bytes("93 92 95 00 07 00 00 05 00 03 09");
    // An upload in another version is no message, and no error.
    for (const std::uint16_t kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        // The last argument is the version. The same frame is read once that argument is left at
        // its default, so the null pointer comes from the version and not from the kind or the
        // nearly bare body.
        EXPECT_EQ(make_data(frame(kind, 5, 1004, bytes("90"), 2)), nullptr);
        EXPECT_EQ(make_data(frame(kind, 5, 1004, bytes("90"), 0)), nullptr);
        EXPECT_TRUE(make_data(frame(kind, 5, 1004, bytes("90"))));
    }
    // The audio data types answer only.
    EXPECT_EQ(error_text(frame(1, 5, 4031, bytes("c0"))), "Invalid: room_get_file_audio_data_request_1");
    EXPECT_EQ(error_text(frame(1, 5, 4033, bytes("c0"))), "Invalid: room_get_text_file_audio_data_request_1");
    const auto batch = make_data(frame(2, 5, 4031, bytes("92") + bytes("92") + answer_body + bytes("0b 90")));
    // Has to stop the test on null, because the next line dereferences the pointer.
    ASSERT_TRUE(batch);
    // typeid compares the exact class, where a dynamic_cast would also accept a class derived from
    // it.
    EXPECT_EQ(typeid(*batch), typeid(room_get_file_audio_data_response));
    EXPECT_TRUE(make_data(frame(2, 5, 4033, bytes("90"))));
    // 3010 is read though no command serves it; it has no notify, nor do 1009 and 2005.
    EXPECT_TRUE(dynamic_cast<room_remove_text_file_request*>(make_data(frame(1, 5, 3010, bytes("90"))).get()));
    // The message is a temporary that lives until the end of the statement; the cast result is
    // only tested for null and must not be kept.
    EXPECT_TRUE(dynamic_cast<room_remove_text_file_response*>(make_data(frame(2, 5, 3010, bytes("90"))).get()));
    // The doubled underscore is expected: type 3010 has no command name, so the place between the
    // area and the kind stays empty. Types 1009 and 2005 below do have one, and it shows in their
    // errors.
    EXPECT_EQ(error_text(frame(3, 5, 3010, bytes("90"))), "Invalid: room__notify_1");
    EXPECT_EQ(error_text(frame(3, 5, 1009, bytes("90"))), "Invalid: room_add_text_file_notify_1");
    EXPECT_EQ(error_text(frame(3, 5, 2005, bytes("90"))), "Invalid: room_edit_state_notify_1");
    // A type can have a name and still have no message class: 1001 is named in the error but
    // refused as a request.
    EXPECT_EQ(error_text(frame(1, 5, 1001, bytes("90"))), "Invalid: room_add_blacklist_request_1");

    // The owner is kept in a variable because `room` is a raw pointer into it, read by the lines
    // that follow.
    const auto get = make_data(frame(1, 5, 4000, bytes("91") + request_body));
    const auto* room = dynamic_cast<const room_get_request*>(get.get());
    ASSERT_TRUE(room);
    EXPECT_EQ(room->channel_id, 3u);
    EXPECT_EQ(room->room_id, 9u);
    EXPECT_EQ(room->id, 7u);
    EXPECT_EQ(room->timestamp, 5u);
    EXPECT_EQ(room->flags.load(), 1u);

    // The voice packet keeps its cleared response flag unless its body says otherwise.
    EXPECT_FALSE(make_data(frame(1, 5, 1017, bytes("91 90")))->has_flag(data::flag_response));
    // request_body sets flags to 1, as the check on type 4000 shows, and that turns flag_response
    // on. The body before it brings no flags, so the value from construction stays.
    EXPECT_TRUE(make_data(frame(1, 5, 1017, bytes("91") + request_body))->has_flag(data::flag_response));
}

// read_attachment can return null, return a request left at its defaults, or throw. A caller
// therefore has to test the pointer and then valid(), and be ready for the msgpack exception.
TEST(room_rules, attachment_frames)
{
    // A hash of one character is enough for valid() here, so the 64 characters used in the
    // validity table are not a required length.
    room_add_text_file_request sent;
    sent.room_id = 9;
    sent.hash = "h";
    sent.name = "a.txt";
    sent.size = 4;
    sent.upload_size = 4;
    const auto read = room_add_text_file_request::read_attachment(sent.serialize());
    ASSERT_TRUE(read);
    // Comparing the packed bodies covers the written fields in one step, and the hex form keeps a
    // mismatch readable.
    EXPECT_EQ(test::hex(test::body_of(*read)), test::hex(test::body_of(sent)));
    EXPECT_TRUE(read->valid());

    // Another type leaves the request as built, whatever its body holds.
    std::string other = sent.serialize();
    // Swaps the header for one of the same seven bytes and leaves the body in place. In
    // MessagePack `cd 03 f0` is 1008, one below the 1009 of this request. The splice relies on the
    // header taking exactly seven bytes; if its encoding grows, the cut must move with it.
    other.replace(0, 7, bytes("94 01 05 cd 03 f0 01"));
    const auto refused = room_add_text_file_request::read_attachment(other);
    ASSERT_TRUE(refused);
    // The body still holds "a.txt", so an empty name proves that it was not read.
    EXPECT_TRUE(refused->name.empty());
    EXPECT_FALSE(refused->valid());

    EXPECT_EQ(room_add_text_file_request::read_attachment(""), nullptr);
    // The header announces four elements but ends after the third. Unlike empty input, which gives
    // null, a cut header lets msgpack's own exception reach the caller.
    EXPECT_THROW(room_add_text_file_request::read_attachment(bytes("94 01 05 cd 03 f1")), msgpack::insufficient_bytes);
}

// Every class of the table, all fields filled: its size bound covers what it writes.
TEST(room_rules, packed_size_bounds_every_body)
{
    // Runs over the shared layout table, so a class added there is checked here without touching
    // this test.
    for (const auto& row : test::room_layouts()) {
        const auto message = row.make_filled();
        SCOPED_TRACE(test::text_of(*message));
        // packed_size() is an upper bound, hence "at least" and not equality. It is held against
        // the body alone, the bytes that body_of returns.
        EXPECT_GE(message->packed_size(), test::body_of(*message).size());
    }
}

} // namespace
} // namespace tav
