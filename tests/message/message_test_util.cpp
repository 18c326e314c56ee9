/*
 * Builds the records, messages and byte strings that message tests compare, and captures error log
 * lines while they run. Hex text converts to bytes and back, so an expected body can be written by
 * hand. The record builders start from the generic filler, overwrite chosen fields and nest in one
 * another, up to a response that holds every kind. A frame becomes a message again by reading its
 * header, then its body, and handing both to the shared maker with a local routing table.
 */
#include "message_test_util.h"
#include "field_filler.h"
#include "wire_layout.h"

#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "message/data_header.h"

#include <array>
#include <stdexcept>

namespace tav {

// Explicit instantiation compiles the codec's members for these classes here, used or not. The
// lines must stand in tav, the template's own namespace, so they come before test is opened.
template class message_codec<test::ping_request, data_request>;
template class message_codec<test::records_response, data_response>;
template class message_codec<test::added_notify, data_notify>;

namespace test {

class kept_log final : public log_component
{
public:
    using log_component::log_component;
    void log(log_level level, std::string_view text) override
    {
        if (level == log_level::error)
            lines.append(text).append("\n");
    }
    std::string lines;
};

error_log::error_log() : root_(std::make_shared<shared_entity>())
{
    // The kept_log is registered under the log_component type before the root becomes global, so
    // code that finds the log through global_entity gets this one from its first line on.
    log_ = root_->add<log_component, kept_log>();
    global_entity = root_;
}

error_log::~error_log()
{
    // Clears the global pointer and does not put back a root that was there before the constructor
    // ran, so two of these must not overlap.
    global_entity.reset();
}

std::string error_log::lines() const
{
    return log_->lines;
}

std::string bytes(std::string_view hex)
{
    std::string out;
    // -1 means that no digit is waiting, since 0 is a valid high digit. For "cd", c leaves 12
    // here, then d gives 12 * 16 + 13 = 205, the byte 0xcd.
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ')
            continue;
        else
            throw std::invalid_argument("not hex");
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

std::string fingerprint(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    // This is 64-bit FNV-1a: xor first, then multiply, with the product wrapping modulo 2^64. The
    // bytes are read as unsigned char because a negative char would widen and flip the upper 56
    // bits too. Empty input returns the start value, cbf29ce484222325.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, hash >>= 4)
        out[i] = digits[hash & 0xf];
    return out;
}

std::string body_of(const data& message)
{
    std::string out;
    message_packer packer(out);
    message.pack(packer);
    return out;
}

std::string hex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0xf]);
    }
    return out;
}

std::string ping_frame(std::uint16_t padding)
{
    data_request request(3, 6);
    request.id = 7;
    request.timestamp = 300;
    request.padding = padding;
    return request.serialize();
}

// The filler gives every field a small value of its own; each record below then takes the
// values its tests read back, and the wider wire forms (long strings, numbers of 16, 32 and
// 64 bits) and null list entries the filler does not make.

std::shared_ptr<file_data> filled_file()
{
    auto file = filled<file_data>();
    // Strings of 40 and 64 bytes are past MessagePack's 31-byte short form and need a separate
    // length byte. 1700000000000 does not fit 32 bits, 70000 does not fit 16 and 640 does not fit
    // 8, so three integer widths are covered.
    file->cipher_text = std::string(40, 'c');
    file->hash = std::string(64, '\x07');
    file->created = 1700000000000;
    file->size = 70000;
    file->social_id = 0x0102030405060708;
    file->bits = file_data::bit_owner | file_data::bit_animation;
    file->width = 640;
    return file;
}

std::shared_ptr<folder_data> filled_folder()
{
    return filled<folder_data>();
}

std::shared_ptr<role_data> filled_role()
{
    auto role = filled<role_data>();
    role->attachment_size = 1 << 20;
    // The ull matters: shifting an int by 33 is undefined, and the value 8589934592 needs 64 bits.
    role->file_size = 1ull << 33;
    role->permissions = 483359;
    role->bits = role_data::bit_visible | role_data::bit_admin;
    role->color = 0xff00ff;
    return role;
}

std::shared_ptr<note_data> filled_note()
{
    auto note = filled<note_data>();
    note->files = {filled_file(), nullptr};
    note->glyph = "\x01\x02";
    note->signature = std::string(64, 's');
    note->bits = 0x80000000u;
    return note;
}

std::shared_ptr<room_data> filled_room()
{
    auto room = filled<room_data>();
    room->social_id = 0;
    room->bits = room_data::bit_muted;
    room->color = 1;
    room->status = 65;
    room->type = 255;
    return room;
}

std::shared_ptr<user_data> filled_user()
{
    auto user = filled<user_data>();
    user->roles = {filled_role(), nullptr};
    // 2592 and 1568 bytes need a two-byte length, while 32 is just past the 31-byte short form.
    user->dilithium_public_key = std::string(2592, 'd');
    user->ed25519_public_key = std::string(32, 'e');
    user->kyber_public_key = std::string(1568, 'k');
    user->hash = std::string(64, 'h');
    user->bits = user_data::bit_active;
    user->avatar = 200;
    return user;
}

std::shared_ptr<channel_data> filled_channel()
{
    auto channel = filled<channel_data>();
    channel->roles = {filled_role()};
    channel->rooms = {nullptr, filled_room()};
    channel->users = {filled_user()};
    channel->description = std::string(300, 'x');
    channel->bits = channel_data::bit_secret;
    return channel;
}

std::shared_ptr<server_data> filled_server()
{
    auto server = filled<server_data>();
    server->bits = server_data::bit_secret;
    server->version = 0x01020000;
    server->dsa = 1;
    server->kem = 1;
    return server;
}

std::shared_ptr<mention_data> filled_mention()
{
    return std::make_shared<mention_data>(5, 300);
}

std::shared_ptr<text_data> filled_text()
{
    auto text = filled<text_data>();
    text->id = 40;
    text->mentions = {{0, {11, "ada"}}, {70000, {12, std::string(40, 'n')}}};
    text->files = {filled_file(), nullptr};
    text->signature = std::string(64, 's');
    text->social_id = 0;
    text->bits = text_data::bit_owner | text_data::bit_last;
    text->quoted_id = 39;
    // A bare text whose id matches quoted_id. Calling filled_text() for it would recurse without
    // end.
    text->quoted = std::make_shared<text_data>(39);
    text->quoted->text = "earlier";
    return text;
}

std::shared_ptr<voip_data> filled_voip()
{
    auto voip = filled<voip_data>();
    voip->data = std::string(160, '\x55');
    voip->timestamp = 1700000000000;
    voip->sequence = 65536;
    voip->bits = voip_data::bit_encrypted | voip_data::bit_output_muted;
    return voip;
}

std::shared_ptr<opus_data> filled_opus()
{
    const std::string packet(300, '\x33');
    return std::make_shared<opus_data>(packet.data(), packet.size(), true);
}

std::shared_ptr<fcm_room_data> filled_room_push()
{
    auto push = filled<fcm_room_data>();
    push->signature = std::string(64, 's');
    push->user_hash = std::string(64, 'h');
    push->user_key = std::string(32, 'k');
    push->bits = fcm_room_data::bit_files | fcm_room_data::bit_truncated;
    return push;
}

std::shared_ptr<fcm_user_data> filled_user_push()
{
    auto push = filled<fcm_user_data>();
    push->signature = std::string(64, 's');
    push->user_hash = std::string(64, 'h');
    push->user_key = std::string(32, 'k');
    push->bits = 0xff;
    return push;
}

std::shared_ptr<records_response> filled_response()
{
    auto response = std::make_shared<records_response>();
    response->id = 77;
    response->sender_id = 0xdeadbeef;
    response->timestamp = 1700000000000;
    response->status = data_status::none;
    response->count = 3;
    // Longer than 65535 bytes, so the length itself takes the four-byte form.
    response->image = std::string(70000, 'i');
    response->file = filled_file();
    response->folder = filled_folder();
    response->note = filled_note();
    response->channel = filled_channel();
    response->server = filled_server();
    response->voip = filled_voip();
    response->rooms = {filled_room(), nullptr};
    response->roles = {filled_role()};
    response->users = {nullptr, filled_user()};
    response->texts = {filled_text(), filled_text()};
    response->mentions = {filled_mention(), nullptr};
    // A packet with data, a null entry and a default-made packet, so that absent and empty can be
    // told apart.
    response->packets = {filled_opus(), nullptr, std::make_shared<opus_data>()};
    response->room_push = filled_room_push();
    response->user_push = filled_user_push();
    return response;
}

namespace {

constexpr message_route routes[] = {route<ping_request>(), route<records_response>(), route<added_notify>()};

} // namespace

std::span<const message_route> test_routes()
{
    return routes;
}

std::shared_ptr<data> make_test_message(std::string_view frame)
{
    // Both reads share offset: the first leaves it just past the header, where the second starts.
    // The order of the two calls therefore follows the order in the frame.
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame.data(), frame.size(), offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    // The unpacked body is held in a named local so that it stays alive through the maker call,
    // which gets an object built from its get().
    const auto body = unpack_bounded(frame.data(), frame.size(), offset);
    return make_area_message(header, message_object(body.get()), routes);
}

} // namespace test
} // namespace tav
