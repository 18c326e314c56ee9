// The rules a wire list carries: what `valid()` derives from them, and the count rule that
// the reader enforces before it allocates.
#include "field_filler.h"
#include "message/data_request.h"
#include "message/room/room_user_notify.h"
#include "message_test_util.h"

#include <gtest/gtest.h>

#include <functional>

namespace tav {
namespace {

// Carries one rule of each kind under test, so a single class covers what the list feeds into
// valid() and into the reader.
class ruled_request final : public message_codec<ruled_request, data_request>
{
public:
    static constexpr data_type message_type = data_type::add;

    std::uint64_t room_id = 0;
    std::string name;
    std::vector<std::shared_ptr<mention_data>> mentions;
    std::uint8_t level = 0;
    std::shared_ptr<file_data> file;

    // The bounds are inclusive: a name of 1 to 4 bytes, at most 2 mentions, a level of 1 to 3. For
    // the file pointer, non_zero means that it is not null.
    static constexpr auto wire()
    {
        return fields<ruled_request, data_request>(non_zero(&ruled_request::room_id), length(&ruled_request::name, 1, 4),
                                                   count_at_most(&ruled_request::mentions, 2),
                                                   in_range(&ruled_request::level, 1, 3), non_zero(&ruled_request::file));
    }

    ruled_request() : message_codec(message_type, data_area::room) {}
};

// The same fields without rules, to write what the ruled class must refuse.
class unruled_request final : public message_codec<unruled_request, data_request>
{
public:
    static constexpr data_type message_type = data_type::add;

    std::uint64_t room_id = 0;
    std::string name;
    std::vector<std::shared_ptr<mention_data>> mentions;
    std::uint8_t level = 0;
    std::shared_ptr<file_data> file;

    // The fields must stay in the order ruled_request lists them, since elements are read by
    // position; otherwise the reader could fail on a type before it reaches the count.
    static constexpr auto wire()
    {
        return fields<unruled_request, data_request>(&unruled_request::room_id, &unruled_request::name,
                                                     &unruled_request::mentions, &unruled_request::level,
                                                     &unruled_request::file);
    }

    unruled_request() : message_codec(message_type, data_area::room) {}
};

// Satisfies all five rules with values away from most limits, so a case that changes one field can
// break only that field's rule.
std::shared_ptr<ruled_request> acceptable()
{
    auto request = std::make_shared<ruled_request>();
    request->room_id = 9;
    request->name = "ab";
    // The one entry is a null pointer. That is enough, because the rule looks at the number of
    // entries and not at what they hold.
    request->mentions.resize(1);
    request->level = 2;
    request->file = std::make_shared<file_data>();
    return request;
}

TEST(field_rules, validity_follows_the_list)
{
    const struct
    {
        const char* name;
        std::function<void(ruled_request&)> change;
        bool valid;
    } cases[] = {
        {"acceptable", [](ruled_request&) {}, true},
        {"zero id", [](ruled_request& r) { r.room_id = 0; }, false},
        {"empty name", [](ruled_request& r) { r.name.clear(); }, false},
        {"one byte", [](ruled_request& r) { r.name = "a"; }, true},
        {"at the length limit", [](ruled_request& r) { r.name = "abcd"; }, true},
        {"one past it", [](ruled_request& r) { r.name = "abcde"; }, false},
        {"no mentions", [](ruled_request& r) { r.mentions.clear(); }, true},
        {"at the count limit", [](ruled_request& r) { r.mentions.resize(2); }, true},
        {"one past it", [](ruled_request& r) { r.mentions.resize(3); }, false},
        {"below the range", [](ruled_request& r) { r.level = 0; }, false},
        {"at its top", [](ruled_request& r) { r.level = 3; }, true},
        {"above it", [](ruled_request& r) { r.level = 4; }, false},
        {"missing record", [](ruled_request& r) { r.file.reset(); }, false},
    };
    // A new request for each case keeps one change from leaking into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto request = acceptable();
        c.change(*request);
        EXPECT_EQ(request->valid(), c.valid);
        EXPECT_EQ(request->invalid(), !c.valid);
    }
}

// A level's rules come after its base's: the room base refuses room 0 before the user level
// is looked at, and the user level refuses user 0 under a valid room.
TEST(field_rules, bases_rules_hold_for_every_level)
{
    // Both ids start at zero. Setting the user alone is not enough; only user 4 with room 5
    // passes, and taking the user away again fails under the valid room.
    room_user_notify notify(data_type::add_voip_user);
    EXPECT_FALSE(notify.valid());
    notify.user_id = 4;
    EXPECT_FALSE(notify.valid());
    notify.room_id = 5;
    EXPECT_TRUE(notify.valid());
    notify.user_id = 0;
    EXPECT_FALSE(notify.valid());
}

// The writer has no rules, so it can produce the three entries that ruled_request must refuse.
TEST(field_rules, reader_refuses_a_list_over_its_count)
{
    unruled_request writer;
    writer.room_id = 1;
    writer.mentions.resize(3);
    const std::string body = test::body_of(writer);

    ruled_request reader;
    try {
        // The unpacked handle owns the memory the object points into, and as a temporary it lives
        // until the end of this full expression. Storing only the object and reading it afterwards
        // would leave it dangling.
        reader.unpack_body(message_object(msgpack::unpack(body.data(), body.size()).get()));
        FAIL() << "a list of three read into a field of at most two";
    } catch (const msgpack::type_error& error) {
        EXPECT_STREQ(error.what(), "Invalid message element: expected at most 2 entries, got 3");
    }
    // The refusal comes before the list is resized, so no entries are left behind.
    EXPECT_TRUE(reader.mentions.empty());

    writer.mentions.resize(2);
    const std::string fits = test::body_of(writer);
    // The same reader is used again after the exception. This body still has an empty name, level
    // 0 and no file, yet it reads: here only the count is enforced while reading, the other rules
    // wait for valid().
    reader.unpack_body(message_object(msgpack::unpack(fits.data(), fits.size()).get()));
    EXPECT_EQ(reader.mentions.size(), 2u);
}

} // namespace
} // namespace tav

// An explicit instantiation has to stand in a namespace that encloses the template, so these two
// lines cannot move into the unnamed namespace above.
template class tav::message_codec<tav::ruled_request, tav::data_request>;
template class tav::message_codec<tav::unruled_request, tav::data_request>;
