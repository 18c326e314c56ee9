// Every frame comes from a client that may be hostile: cut, oversized, mistyped or nested
// without end. Each must end in a clear exception, never a crash or a huge allocation (the
// tests run under the address and undefined-behaviour sanitizers).
#include "message_test_util.h"

#include "message/data_factory.h"
#include "message/room/room_get_texts_response.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace tav {
namespace {

using test::bytes;

// The ways a read can end. The value other stands for an exception no reader is meant to throw,
// and no row expects it.
enum class outcome
{
    built,
    insufficient_bytes,
    parse_error,
    type_error,
    too_deep,
    unknown_type,
    other,
};

// Outcomes are compared by name so that a failure prints words instead of numbers. The switch has
// no default, which lets a compiler warn when an enumerator is added without a name; the return
// after it serves values outside the enumeration.
const char* name_of(outcome o)
{
    switch (o) {
    case outcome::built: return "built";
    case outcome::insufficient_bytes: return "insufficient bytes";
    case outcome::parse_error: return "parse error";
    case outcome::type_error: return "type error";
    case outcome::too_deep: return "too deep";
    case outcome::unknown_type: return "unknown type";
    case outcome::other: return "other";
    }
    return "";
}

// Turns whatever the call throws into an outcome. The order of the handlers matters: the msgpack
// unpacking errors derive from std::runtime_error, so they must be caught before it, and
// std::exception has to come last. Anything not derived from std::exception passes through and
// fails the test.
outcome outcome_of(const std::function<void()>& run)
{
    try {
        run();
    } catch (const msgpack::insufficient_bytes&) {
        return outcome::insufficient_bytes;
    } catch (const msgpack::parse_error&) {
        return outcome::parse_error;
    } catch (const msgpack::type_error& e) {
        // A type error must also say something, so its text is checked here for all callers.
        EXPECT_STRNE(e.what(), "");
        return outcome::type_error;
    } catch (const msgpack::depth_size_overflow&) {
        return outcome::too_deep;
    } catch (const std::runtime_error& e) {
        // An unknown type arrives as a plain runtime_error and is told apart only by the start of
        // its text. Changing that prefix where it is thrown would turn these results into other.
        if (std::string_view(e.what()).starts_with("Invalid: "))
            return outcome::unknown_type;
        return outcome::other;
    } catch (const std::exception&) {
        return outcome::other;
    }
    return outcome::built;
}

// A records response frame: header, then the given body.
std::string response_frame(const std::string& body)
{
    // The header reads kind 2, area 6, type 4019 (cd 0f b3), version 1.
    return bytes("94 02 06 cd 0f b3 01") + body;
}

// The first element of the body: an array of two, holding the data part of five zeros and a status
// of 0. The rows put their own fields after it.
const std::string response_part = bytes("92 95 00 00 00 00 00 00");

// A body of every field at its smallest, then one element past them, which is never read.
const std::string past_the_fields =
    bytes("dc 00 12") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 90 90 90 90 90 90 c0 c0");

// depth arrays nested, the innermost empty: depth + 1 levels.
std::string nested_arrays(std::size_t depth)
{
    // Each 91 opens an array of one, so a depth of 2 gives 91 91 90. Inside a body array, a depth
    // of 30 makes 32 open levels (the body, the 30 and the empty one), which is the deepest that
    // still reads; 31 is refused.
    return std::string(depth, '\x91') + bytes("90");
}

// Reads straight into a fresh response without asking the factory, so a row about the body does
// not depend on how the type is looked up.
outcome read_response(const std::string& frame)
{
    return outcome_of([&] { test::records_response().deserialize(frame); });
}

// Goes through the factory, which has to make sense of the header first. The result is dropped, so
// built says only that nothing was thrown.
outcome read_any(const std::string& frame)
{
    return outcome_of([&] { make_data(frame); });
}

// Most rows are well formed up to one broken element, so the outcome can be traced to that
// element.
TEST(hostile_input, malformed_frames)
{
    // A body's first byte must count its elements, or a row fails for another reason. For the list
    // of 2^32 - 1 records, 9b announces eleven: the response part, 00, a0, six nil records, one
    // empty list, and then the huge list. Nil is accepted for a single record but not for a list,
    // as the nil list row shows.
    const struct
    {
        const char* name;
        std::function<outcome()> run;
        outcome expected;
    } rows[] = {
        // Counts far beyond the frame: refused before anything is allocated for them.
        {"array of 2^32 - 1 as the header", [] { return read_any(bytes("dd ff ff ff ff")); },
         outcome::insufficient_bytes},
        {"map of 2^32 - 1 as the header", [] { return read_any(bytes("df ff ff ff ff")); },
         outcome::insufficient_bytes},
        {"array16 beyond the frame", [] { return read_any(bytes("dc ff ff 01 02 03")); }, outcome::insufficient_bytes},
        {"body array of 2^32 - 1", [] { return read_response(response_frame(bytes("dd ff ff ff ff"))); },
         outcome::insufficient_bytes},
        {"list of 2^32 - 1 records",
         [] { return read_response(response_frame(bytes("9b") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 90 dd ff ff ff ff"))); },
         outcome::insufficient_bytes},
        {"mention map of 2^32 - 1",
         [] { return read_response(response_frame(bytes("9d") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 90 90 90 91 98 90 00 00 a0 a0 00 90 df ff ff ff ff"))); },
         outcome::insufficient_bytes},
        {"str32 of 4 GiB", [] { return read_response(response_frame(bytes("93") + response_part + bytes("00 db ff ff ff ff 61"))); },
         outcome::insufficient_bytes},
        {"bin32 of 4 GiB", [] { return read_response(response_frame(bytes("93") + response_part + bytes("00 c6 ff ff ff ff 61"))); },
         outcome::insufficient_bytes},
        // Cut.
        {"header only", [] { return read_any(bytes("94 02 06 cd 0f b3 01")); }, outcome::insufficient_bytes},
        {"cut header", [] { return read_any(bytes("94 02 06 cd 0f")); }, outcome::insufficient_bytes},
        {"cut body", [] { return read_response(response_frame(bytes("93 92 95 00"))); }, outcome::insufficient_bytes},
        // Not MessagePack.
        {"reserved byte as the header", [] { return read_any(bytes("c1 00")); }, outcome::parse_error},
        {"reserved byte in the body", [] { return read_response(response_frame(bytes("92 c1"))); }, outcome::parse_error},
        // Wrong types.
        {"header a map", [] { return read_any(bytes("81 01 06 91 95 00 00 00 00 00")); }, outcome::type_error},
        {"header element negative", [] { return read_any(bytes("94 ff 06 03 01 90")); }, outcome::type_error},
        {"body not an array", [] { return read_response(response_frame(bytes("05"))); }, outcome::type_error},
        {"data part a map", [] { return read_response(response_frame(bytes("91 92 80 00"))); }, outcome::type_error},
        {"id a string", [] { return read_response(response_frame(bytes("91 92 92 00 a1 61 00"))); }, outcome::type_error},
        {"status 256", [] { return read_response(response_frame(bytes("91 92 90 cd 01 00"))); }, outcome::type_error},
        {"count negative", [] { return read_response(response_frame(bytes("92") + response_part + bytes("ff"))); },
         outcome::type_error},
        {"image an ext", [] { return read_response(response_frame(bytes("93") + response_part + bytes("00 d4 01 00"))); },
         outcome::type_error},
        {"record an integer", [] { return read_response(response_frame(bytes("94") + response_part + bytes("00 a0 05"))); },
         outcome::type_error},
        {"record list nil",
         [] { return read_response(response_frame(bytes("9b") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 c0 c0"))); },
         outcome::type_error},
        {"record list entry a str",
         [] { return read_response(response_frame(bytes("9b") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 91 a0 90"))); },
         outcome::type_error},
        {"opus packet a float",
         [] { return read_response(response_frame(bytes("9f") + response_part + bytes("00 a0 c0 c0 c0 c0 c0 c0 90 90 90 90 90 91 92 90 ca 00 00 00 00"))); },
         outcome::type_error},
        // Nested without end.
        {"deep header", [] { return read_any(nested_arrays(100000)); }, outcome::too_deep},
        {"deep body", [] { return read_response(response_frame(nested_arrays(100000))); }, outcome::too_deep},
        {"deep extra element", [] { return read_response(response_frame(bytes("93") + response_part + bytes("00") + nested_arrays(40))); },
         outcome::too_deep},
        {"deep map", [] { return read_any(bytes("94 01 06 03 01") + std::string(5000, '\x81') + bytes("00")); },
         outcome::too_deep},
        // Legitimate nesting is well inside the limit.
        {"nesting at the limit", [] { return read_response(response_frame(past_the_fields + nested_arrays(30))); },
         outcome::built},
        {"nesting one past the limit", [] { return read_response(response_frame(past_the_fields + nested_arrays(31))); },
         outcome::too_deep},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(name_of(row.run()), name_of(row.expected));
    }
}

// Builds the chain from the inside out: for a depth of 3, text 3 quotes text 2, which quotes text
// 1. A depth of 0 still gives one text.
std::shared_ptr<text_data> quote_chain(std::size_t depth)
{
    auto text = std::make_shared<text_data>(1);
    for (std::size_t i = 1; i < depth; ++i) {
        auto outer = std::make_shared<text_data>(i + 1);
        outer->quoted = std::move(text);
        text = std::move(outer);
    }
    return text;
}

// Quoted texts nest one record per level: a real chain reads back, an endless one is
// refused by the depth limit before the reader recurses.
TEST(hostile_input, quoted_text_chains)
{
    test::records_response response;
    response.texts = {quote_chain(8)};
    // The chain goes through the maker, so the type lookup is covered along with the reader.
    const auto built = test::make_test_message(response.serialize());
    ASSERT_TRUE(built);
    const auto* read_back = dynamic_cast<const test::records_response*>(built.get());
    std::size_t depth = 0;
    // Follows the quotes until the null that ends the innermost text; a level lost or added on the
    // way would change the count from 8.
    for (auto text = read_back->texts.at(0); text; text = text->quoted)
        ++depth;
    EXPECT_EQ(depth, 8u);

    // Forty texts inside the list inside the body make at least 42 levels, past the 32 that can be
    // read. Writing has no such limit: serialize() runs outside outcome_of, so an exception from
    // it would fail the test instead of counting as too deep.
    response.texts = {quote_chain(40)};
    EXPECT_STREQ(name_of(read_response(response.serialize())), name_of(outcome::too_deep));
}

// Room frames through the factory: hostile lists, counts and nesting end in the reader's
// exceptions before anything is allocated for them.
TEST(hostile_input, room_frames)
{
    // Lets the real response class write the frame, so these two rows differ only in the depth of
    // the chain.
    const auto texts_frame = [](std::size_t depth) {
        room_get_texts_response response;
        response.texts = {quote_chain(depth)};
        return response.serialize();
    };
    // Headers of a room request of type 1008 and 4030, and a room response of type 4007 and 4031.
    const std::string add_text = bytes("94 01 05 cd 03 f0 01");
    const std::string audio = bytes("94 01 05 cd 0f be 01");
    const std::string files = bytes("94 02 05 cd 0f a7 01");
    const std::string audio_data = bytes("94 02 05 cd 0f bf 01");
    // The parts nest the way class levels do, each holding the one before as its first element.
    // This one is an array of three: the wrapped data part, 0 and 9. The text and file parts below
    // put it in an array of two with a value of their own.
    const std::string request_part = bytes("93 91 95 01 00 00 00 00 00 09");
    const std::string text_part = bytes("92") + request_part + bytes("00");
    const std::string file_part = bytes("92") + request_part + bytes("0b");
    // The same idea for responses: the data part with its status 0, followed by 3 and 9.
    const std::string response_level = bytes("93 92 95 00 00 00 00 00 00 03 09");
    // Announces three body elements but supplies two. Each row that uses it appends the mention
    // list as the third.
    const std::string add_text_with = add_text + bytes("93") + text_part + bytes("00");
    // The mention rows show both sides of the limit: 32 nil entries are built and 33 are refused.
    // The list of 65535 has only two entries behind it, so it already fails as cut before the
    // count rule applies. The bit rates are 2147483648 and -2147483649, each one step outside a
    // signed 32-bit number. An opus entry needs exactly two elements, so both three and one are
    // type errors.
    const struct
    {
        const char* name;
        std::function<outcome()> run;
        outcome expected;
    } rows[] = {
        {"quoted texts 8 deep", [&] { return read_any(texts_frame(8)); }, outcome::built},
        {"quoted texts 40 deep", [&] { return read_any(texts_frame(40)); }, outcome::too_deep},
        {"file list of 2^32 - 1", [&] { return read_any(files + bytes("92") + response_level + bytes("dd ff ff ff ff")); },
         outcome::insufficient_bytes},
        {"file list nil", [&] { return read_any(files + bytes("92") + response_level + bytes("c0")); }, outcome::type_error},
        {"file entry an integer", [&] { return read_any(files + bytes("92") + response_level + bytes("91 05")); },
         outcome::type_error},
        {"33 mentions", [&] { return read_any(add_text_with + bytes("dc 00 21") + std::string(33, '\xc0')); },
         outcome::type_error},
        {"32 mentions", [&] { return read_any(add_text_with + bytes("dc 00 20") + std::string(32, '\xc0')); },
         outcome::built},
        {"mentions of 65535", [&] { return read_any(add_text_with + bytes("dc ff ff c0 c0")); }, outcome::insufficient_bytes},
        {"mention entry an integer", [&] { return read_any(add_text_with + bytes("91 07")); }, outcome::type_error},
        {"mentions nil", [&] { return read_any(add_text_with + bytes("c0")); }, outcome::type_error},
        {"mention position 2^32", [&] { return read_any(add_text_with + bytes("91 93 90 cf 00 00 00 01 00 00 00 00 05")); },
         outcome::type_error},
        {"bit rate 2^31", [&] { return read_any(audio + bytes("92") + file_part + bytes("ce 80 00 00 00")); },
         outcome::type_error},
        {"bit rate below -2^31", [&] { return read_any(audio + bytes("92") + file_part + bytes("d3 ff ff ff ff 7f ff ff ff")); },
         outcome::type_error},
        {"opus entry of three elements",
         [&] { return read_any(audio_data + bytes("92 92") + response_level + bytes("0b 91 93 90 c4 01 61 00")); },
         outcome::type_error},
        {"opus entry without bytes", [&] { return read_any(audio_data + bytes("92 92") + response_level + bytes("0b 91 91 90")); },
         outcome::type_error},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(name_of(row.run()), name_of(row.expected));
    }
}

// Every prefix of a real frame is cut somewhere: each must be refused as insufficient.
TEST(hostile_input, every_cut_of_a_frame)
{
    // One entry in each of several lists keeps the frame short, since every prefix is read from
    // the start. The null text makes sure that a nil entry is among the places cut.
    test::records_response response;
    response.texts = {test::filled_text(), nullptr};
    response.rooms = {test::filled_room()};
    response.mentions = {test::filled_mention()};
    response.packets = {test::filled_opus()};
    // The frame has to end with its body. Bytes after the body are not read, so with padding added
    // a cut inside the padding would still build and the loop would fail.
    const std::string frame = response.serialize();
    // Starts at the empty frame and stops one byte short of the whole.
    for (std::size_t size = 0; size < frame.size(); ++size) {
        SCOPED_TRACE(size);
        ASSERT_STREQ(name_of(read_response(frame.substr(0, size))), name_of(outcome::insufficient_bytes));
    }
    // The uncut frame must read, or the loop above would prove nothing about the cuts.
    EXPECT_STREQ(name_of(read_response(frame)), name_of(outcome::built));
}

// Bytes of a real frame changed at random (a fixed seed): whatever the factory and the
// readers make of them, it is a message or an exception.
TEST(hostile_input, mutated_frames)
{
    const auto response = test::filled_response();
    // The filled response carries an image of 70000 bytes, where nearly every change would land
    // harmlessly in string content. A short image and empty user lists make the changes hit type
    // bytes, counts and numbers instead.
    response->image = "small";
    response->users.clear();
    response->channel->users.clear();
    const std::string frame = response->serialize();
    // The fixed seed repeats the same changes on each run with one standard library. The
    // distributions may map the generator's numbers differently in another library, so no exact
    // count is expected below.
    std::mt19937 random(20240501);
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> position(0, frame.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    int refused = 0;
    // Mutated headers make the maker log its "Missing" lines.
    const test::error_log log;
    for (int i = 0; i < 3000; ++i) {
        std::string mutated = frame;
        // One to four writes, depending on i. They may hit the same place twice or write the byte
        // already there, so a frame can come out unchanged.
        for (int k = 0; k < 1 + i % 4; ++k)
            mutated[position(random)] = static_cast<char>(byte(random));
        const outcome o = outcome_of([&] { test::make_test_message(mutated); });
        // Both a built message and the known refusals are fine; only an unexpected kind of
        // exception fails, and the round number is printed so that it can be repeated.
        EXPECT_NE(o, outcome::other) << i;
        refused += o != outcome::built;
    }
    // Guards the test itself: if no frame were refused, the changes would not be reaching the
    // readers.
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace tav
