// Helpers of the message tests: hex fixtures, record round trips and two small message
// classes routed through the same maker code as the areas' own.
#pragma once

#include "message/data_notify.h"
#include "message/data_request.h"
#include "message/data_response.h"
#include "message/message_route.h"
#include "message/records.h"
#include "message/wire_codec.h"

#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace tav {
class entity;
}

namespace tav::test {

class kept_log;

// While it lives, the program's log keeps its error lines here instead of writing them (the
// factory reports what it refuses through the log). One at a time: the root is program-wide.
class error_log
{
public:
    error_log();
    ~error_log();
    error_log(const error_log&) = delete;
    error_log& operator=(const error_log&) = delete;

    // Every error line so far, each ended by a newline; lines of other levels are not kept.
    std::string lines() const;

private:
    std::shared_ptr<entity> root_;
    std::shared_ptr<kept_log> log_;
};

// "94 01 cd" -> bytes; blanks are ignored.
std::string bytes(std::string_view hex);
// Bytes -> "94 01 cd".
std::string hex(std::string_view bytes);

// A request with no fields of its own (area 6, type 3: a ping).
class ping_request final : public message_codec<ping_request, data_request>
{
public:
    static constexpr data_type message_type = data_type::ping;
    static constexpr auto wire() { return fields<ping_request, data_request>(); }
    ping_request() : message_codec(message_type, data_area::server) {}
};

// A response carrying every record kind, alone and in lists.
class records_response final : public message_codec<records_response, data_response>
{
public:
    static constexpr data_type message_type = data_type::get_texts;

    std::uint64_t count = 0;
    std::string image;
    std::shared_ptr<file_data> file;
    std::shared_ptr<folder_data> folder;
    std::shared_ptr<note_data> note;
    std::shared_ptr<channel_data> channel;
    std::shared_ptr<server_data> server;
    std::shared_ptr<voip_data> voip;
    std::vector<std::shared_ptr<room_data>> rooms;
    std::vector<std::shared_ptr<role_data>> roles;
    std::vector<std::shared_ptr<user_data>> users;
    std::vector<std::shared_ptr<text_data>> texts;
    std::vector<std::shared_ptr<mention_data>> mentions;
    std::vector<std::shared_ptr<opus_data>> packets;
    std::shared_ptr<fcm_room_data> room_push;
    std::shared_ptr<fcm_user_data> user_push;

    static constexpr auto wire()
    {
        return fields<records_response, data_response>(
            &records_response::count, &records_response::image, &records_response::file, &records_response::folder,
            &records_response::note, &records_response::channel, &records_response::server, &records_response::voip,
            &records_response::rooms, &records_response::roles, &records_response::users, &records_response::texts,
            &records_response::mentions, &records_response::packets, &records_response::room_push,
            &records_response::user_push);
    }
    records_response() : message_codec(message_type, data_area::server) {}
    explicit records_response(const std::shared_ptr<data_request>& request) : message_codec(request) {}
};

// A notify with no fields of its own.
class added_notify final : public message_codec<added_notify, data_notify>
{
public:
    static constexpr data_type message_type = data_type::add;
    static constexpr auto wire() { return fields<added_notify, data_notify>(); }
    added_notify() : message_codec(message_type, data_area::server) {}
    explicit added_notify(const std::shared_ptr<data_request>& request) : message_codec(request) {}
};

// The classes above as an area's routing table.
std::span<const message_route> test_routes();

// A message through the same maker shape as every area's.
std::shared_ptr<data> make_test_message(std::string_view frame);

// Records with every field away from its default, lists holding a null entry, and
// strings and numbers in several of their wire forms.
std::shared_ptr<file_data> filled_file();
std::shared_ptr<folder_data> filled_folder();
std::shared_ptr<role_data> filled_role();
std::shared_ptr<note_data> filled_note();
std::shared_ptr<room_data> filled_room();
std::shared_ptr<user_data> filled_user();
std::shared_ptr<channel_data> filled_channel();
std::shared_ptr<server_data> filled_server();
std::shared_ptr<mention_data> filled_mention();
std::shared_ptr<text_data> filled_text();
std::shared_ptr<voip_data> filled_voip();
std::shared_ptr<opus_data> filled_opus();
std::shared_ptr<fcm_room_data> filled_room_push();
std::shared_ptr<fcm_user_data> filled_user_push();
std::shared_ptr<records_response> filled_response();

// The server ping request of the wire examples: id 7, timestamp 300.
std::string ping_frame(std::uint16_t padding);

// The body a message packs (no header, no padding).
std::string body_of(const data& message);

// What the stream output writes.
template <class T>
std::string text_of(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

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
