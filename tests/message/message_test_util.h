// Helpers of the message tests: hex fixtures, record round trips and two small message
// classes routed through the same maker code as the areas' own.
#pragma once

#include "message/data_request.h"
#include "message/data_response.h"
#include "message/file_data.h"
#include "message/message_route.h"
#include "message/text_data.h"
#include "message/user/user_data.h"
#include "message/wire_codec.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tav::test {

// "94 01 cd" -> bytes; blanks are ignored.
std::string bytes(std::string_view hex);
// Bytes -> "94 01 cd".
std::string hex(std::string_view bytes);

// A request with no fields of its own (area 6, type 3: a ping).
class ping_request final : public message_codec<ping_request, data_request>
{
public:
    static constexpr std::uint16_t message_type = 3;
    static constexpr auto wire() { return fields<ping_request, data_request>(); }
    ping_request() : message_codec(message_type, 6) {}
};

// A response carrying one of each kind of record field.
class records_response final : public message_codec<records_response, data_response>
{
public:
    static constexpr std::uint16_t message_type = 4019;

    std::uint64_t count = 0;
    std::shared_ptr<file_data> file;
    std::vector<std::shared_ptr<text_data>> texts;
    std::vector<std::shared_ptr<user_data>> users;
    std::string image;

    static constexpr auto wire()
    {
        return fields<records_response, data_response>(&records_response::count, &records_response::file,
                                                        &records_response::texts, &records_response::users,
                                                        &records_response::image);
    }
    records_response() : message_codec(message_type, 6) {}
};

// The two classes above as an area's routing table.
std::span<const message_route> test_routes();

// A message through the same maker shape as every area's.
std::shared_ptr<data> make_test_message(std::string_view frame);

// The packed form of a record.
template <class R>
std::string pack(const R& record)
{
    return wire::serialize_record(record);
}

// A new record read from packed bytes.
template <class R>
std::shared_ptr<R> read(std::string_view packed)
{
    auto record = std::make_shared<R>();
    wire::unpack_record(*record, packed.data(), packed.size());
    return record;
}

} // namespace tav::test
