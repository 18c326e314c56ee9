// Every routed class against its pinned layout, with every field filled.
#include "field_filler.h"
#include "message/channel/channel_messages.h"
#include "message/data_factory.h"
#include "message/fcm/fcm_messages.h"
#include "message/note/note_messages.h"
#include "message/quantum/quantum_messages.h"
#include "message/room/room_messages.h"
#include "message/server/server_messages.h"
#include "message/user/user_messages.h"
#include "message_test_util.h"
#include "wire_layout.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <tuple>
#include <typeinfo>
#include <vector>

namespace tav {
namespace {

using key = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>; // area, kind, type

// Every area's rows; a new area adds its function here.
std::vector<std::span<const test::wire_layout>> all_layouts()
{
    return {test::channel_layouts(), test::note_layouts(),    test::room_layouts(),
            test::server_layouts(),  test::user_layouts(),    test::quantum_layouts(),
            test::fcm_layouts()};
}

std::string name_of(const key& k)
{
    std::ostringstream out;
    out << "area " << std::get<0>(k) << ", kind " << std::get<1>(k) << ", type " << std::get<2>(k);
    return out.str();
}

TEST(wire_layout, every_routed_class_has_one_layout_row)
{
    const std::pair<std::uint16_t, std::span<const message_route>> areas[] = {
        {1, channel_routes()}, {4, note_routes()},    {5, room_routes()}, {6, server_routes()},
        {8, user_routes()},    {9, quantum_routes()}, {10, fcm_routes()}};
    std::map<key, int> routed;
    for (const auto& [area, routes] : areas)
        for (const auto& row : routes)
            ++routed[{area, row.kind, row.type}];

    std::map<key, int> pinned;
    for (const auto rows : all_layouts())
        for (const auto& row : rows)
            ++pinned[{row.area, row.kind, row.type}];

    for (const auto& [k, n] : routed)
        EXPECT_EQ(pinned[k], 1) << name_of(k) << " is routed: give it one layout row";
    for (const auto& [k, n] : pinned)
        EXPECT_EQ(routed[k], 1) << name_of(k) << " has a layout row but no route";
}

// The filled message comes back from its own frame as the same class with the same bytes,
// and its body is the one its row pins.
TEST(wire_layout, filled_messages_round_trip_and_match_their_rows)
{
    for (const auto rows : all_layouts()) {
        for (const auto& row : rows) {
            const auto message = row.make_filled();
            SCOPED_TRACE(name_of({row.area, row.kind, row.type}));
            const std::string frame = message->serialize();
            const auto built = make_data(frame);
            ASSERT_TRUE(built);
            EXPECT_EQ(typeid(*built), typeid(*message));
            EXPECT_EQ(test::hex(test::body_of(*built)), test::hex(test::body_of(*message)));

            const std::string body = test::body_of(*message);
            EXPECT_EQ(test::fingerprint(body), row.fingerprint)
                << "the filled body is " << test::hex(body) << "\ncheck it against the design, then pin it";
        }
    }
}

// Every device gets a notify at once as one datagram: each notify class, every field filled
// and made from a request that asks for the largest padding, fits the 1,472 bytes of one
// with the 28 bytes of its sealing (IV and tag).
TEST(wire_layout, every_notify_fits_one_datagram)
{
    constexpr std::size_t datagram_bytes = 1'472;
    constexpr std::size_t sealing_bytes = 28;
    auto request = std::make_shared<test::ping_request>();
    request->padding = 65'535;
    const test::added_notify from_request(request);
    std::size_t notifies = 0;
    for (const auto rows : all_layouts()) {
        for (const auto& row : rows) {
            if (row.kind != code(data_kind::notify))
                continue;
            SCOPED_TRACE(name_of({row.area, row.kind, row.type}));
            ++notifies;
            const auto message = row.make_filled();
            message->padding = from_request.padding;
            EXPECT_LE(message->serialize().size() + sealing_bytes, datagram_bytes);
        }
    }
    EXPECT_GT(notifies, 40u);
}

// A record built for the test, and its twin whose list names the same two fields of one type
// in the other order: the mistake the layout rows exist to catch.
class pair_record final : public record_codec<pair_record>
{
public:
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    static constexpr auto wire() { return fields<pair_record, data_object>(&pair_record::first, &pair_record::second); }
};

class swapped_pair_record final : public record_codec<swapped_pair_record>
{
public:
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    static constexpr auto wire()
    {
        return fields<swapped_pair_record, data_object>(&swapped_pair_record::second, &swapped_pair_record::first);
    }
};

TEST(wire_layout, swapped_fields_of_one_type_are_caught)
{
    // Default records pack the same either way, which is why the golden examples alone miss it.
    EXPECT_EQ(test::pack(pair_record{}), test::pack(swapped_pair_record{}));

    const auto right = test::filled<pair_record>();
    const auto swapped = test::filled<swapped_pair_record>();
    EXPECT_NE(test::fingerprint(test::pack(*right)), test::fingerprint(test::pack(*swapped)));

    // A reader on the swapped list puts each value into the other field.
    const auto read = test::read<swapped_pair_record>(test::pack(*right));
    EXPECT_EQ(read->first, right->second);
    EXPECT_EQ(read->second, right->first);
}

} // namespace
} // namespace tav

template class tav::record_codec<tav::pair_record>;
template class tav::record_codec<tav::swapped_pair_record>;
