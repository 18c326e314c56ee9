// A decrypted frame as a client may send it (header, body, padding), read by the factory of
// the real areas and by the same maker over the test routing table, whose response carries
// every record kind. Malformed bytes must end in one of the reader's own exceptions; a frame
// that builds a message must write the same bytes again when read back.
#include "fuzz_support.h"
#include "refused_frame.h"

#include "message/channel/channel_messages.h"
#include "message/data.h"
#include "message/data_factory.h"
#include "message/data_header.h"
#include "message/fcm/fcm_messages.h"
#include "message/note/note_messages.h"
#include "message/quantum/quantum_messages.h"
#include "message/room/room_messages.h"
#include "message/server/server_messages.h"
#include "message/user/user_messages.h"
#include "message/message_test_util.h"

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string_view>

namespace {

using namespace tav;
using maker = std::shared_ptr<data> (*)(std::string_view);

std::shared_ptr<data> read_real(std::string_view frame)
{
    return make_data(frame);
}

void check_built(maker read, const std::shared_ptr<data>& message)
{
    std::ostringstream text;
    text << message << message->valid() << message->empty();
    // Padding is random on every write; without it the frame is a pure function of the fields.
    message->padding = 0;
    std::string body;
    message_packer packer(body);
    message->pack(packer);
    if (body.size() > message->packed_size())
        fuzz::finding(("the body of " + text.str() + " is over its bound").c_str(), body.size());
    const std::string first = message->serialize();
    const auto again = read(first);
    if (!again || again->serialize() != first)
        fuzz::finding(("the frame of " + text.str() + " does not read back to itself").c_str(), first.size());
}

std::string frame_of(data& message, std::uint16_t padding)
{
    message.padding = padding;
    return message.serialize();
}

std::vector<std::string> seeds()
{
    std::vector<std::string> out;
    // Every routed class of every area, as it writes itself.
    for (const auto routes : {channel_routes(), note_routes(), room_routes(), server_routes(), user_routes(),
                              quantum_routes(), fcm_routes()}) {
        for (const auto& row : routes)
            out.push_back(row.make()->serialize());
    }
    // Every area and kind code once (and one past each), over the smallest body of each kind.
    for (std::uint16_t area = 0; area <= 11; ++area) {
        for (std::uint16_t kind = 0; kind <= 4; ++kind) {
            std::string frame;
            message_packer packer(frame);
            data_header(kind == 2 ? 4019 : 3, area, kind, 1).msgpack_pack(packer);
            // [[flags, id, sender_id, padding, timestamp]], and a response's status after it.
            packer.pack_array(kind == 2 ? 2 : 1);
            packer.pack_array(5);
            for (const std::uint64_t field : {1, 7, 0, 0, 300})
                packer.pack_uint64(field);
            if (kind == 2)
                packer.pack_uint8(0);
            out.push_back(frame);
        }
    }
    // Through the test table: every record kind, nested and in lists, with and without padding.
    // Small enough for quick runs: a short image and no user lists.
    const auto response = test::filled_response();
    response->image = "small";
    response->users.clear();
    response->channel->users.clear();
    out.push_back(frame_of(*response, 0));
    out.push_back(frame_of(*response, 64));
    test::ping_request ping;
    out.push_back(frame_of(ping, 0));
    out.push_back(test::ping_frame(32));
    test::added_notify notify;
    out.push_back(frame_of(notify, 0));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::make_seeds_if_asked(*argc, *argv, seeds);
    // The makers write a line for every unknown area or kind; at this rate it would be all
    // the fuzzer does. Findings are written with stdio.
    std::cerr.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string_view frame(reinterpret_cast<const char*>(bytes), size);
    for (const maker read : {maker(read_real), maker(test::make_test_message)}) {
        if (const auto message = fuzz::read_or_refuse([&] { return read(frame); }))
            check_built(read, message);
    }
    return 0;
}
