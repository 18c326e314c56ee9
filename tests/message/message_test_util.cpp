#include "message_test_util.h"
#include "wire_layout.h"

#include "core/global_entity.h"
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "message/data_header.h"

#include <array>
#include <stdexcept>

namespace tav {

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
    log_ = root_->add<log_component, kept_log>();
    global_entity = root_;
}

error_log::~error_log()
{
    global_entity.reset();
}

std::string error_log::lines() const
{
    return log_->lines;
}

std::string bytes(std::string_view hex)
{
    std::string out;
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

std::shared_ptr<file_data> filled_file()
{
    auto file = std::make_shared<file_data>();
    file->cipher_key = "key";
    file->cipher_text = std::string(40, 'c');
    file->hash = std::string(64, '\x07');
    file->image_hash = "ih";
    file->name = "report.pdf";
    file->id = 1;
    file->created = 1700000000000;
    file->folder_id = 3;
    file->modified = 1700000000001;
    file->owner_id = 300;
    file->size = 70000;
    file->social_id = 0x0102030405060708;
    file->bits = file_data::bit_owner | file_data::bit_animation;
    file->height = 480;
    file->image_height = 48;
    file->image_size = 4096;
    file->image_width = 64;
    file->width = 640;
    return file;
}

std::shared_ptr<folder_data> filled_folder()
{
    auto folder = std::make_shared<folder_data>();
    folder->image_hash = "ih";
    folder->name = "docs";
    folder->id = 2;
    folder->created = 10;
    folder->folder_id = 1;
    folder->modified = 11;
    folder->owner_id = 5;
    folder->size = 1;
    folder->social_id = 9;
    folder->bits = 1;
    folder->image_height = 1;
    folder->image_size = 2;
    folder->image_width = 3;
    return folder;
}

std::shared_ptr<role_data> filled_role()
{
    auto role = std::make_shared<role_data>();
    role->name = "moderator";
    role->id = 2;
    role->attachment_size = 1 << 20;
    role->created = 10;
    role->private_attachment_size = 1 << 21;
    role->public_attachment_size = 1 << 22;
    role->file_size = 1ull << 33;
    role->modified = 11;
    role->owner_id = 1;
    role->permissions = 483359;
    role->bits = role_data::bit_visible | role_data::bit_admin;
    role->attachments = 8;
    role->color = 0xff00ff;
    role->message_size = 4096;
    role->rank = 3;
    return role;
}

std::shared_ptr<note_data> filled_note()
{
    auto note = std::make_shared<note_data>();
    note->files = {filled_file(), nullptr};
    note->category = "work";
    note->cipher_text = "ct";
    note->description = "d";
    note->glyph = "\x01\x02";
    note->image_hash = "ih";
    note->name = "plan";
    note->signature = std::string(64, 's');
    note->text = "hello";
    note->id = 4;
    note->created = 1;
    note->modified = 2;
    note->owner_id = 3;
    note->social_id = 4;
    note->bits = 0x80000000u;
    note->color = 5;
    note->image_height = 6;
    note->image_size = 7;
    note->image_width = 8;
    note->rank = 9;
    return note;
}

std::shared_ptr<room_data> filled_room()
{
    auto room = std::make_shared<room_data>();
    room->category = "c";
    room->description = "d";
    room->glyph = "g";
    room->image_hash = "ih";
    room->name = "general";
    room->id = 7;
    room->channel_id = 2;
    room->created = 1;
    room->last_read_id = 99;
    room->modified = 2;
    room->owner_id = 3;
    room->social_id = 0;
    room->bits = room_data::bit_muted;
    room->color = 1;
    room->image_height = 2;
    room->image_size = 3;
    room->image_width = 4;
    room->rank = 5;
    room->unread = 6;
    room->unread_mentions = 7;
    room->status = 65;
    room->type = 255;
    return room;
}

std::shared_ptr<user_data> filled_user()
{
    auto user = std::make_shared<user_data>();
    user->roles = {filled_role(), nullptr};
    user->dilithium_public_key = std::string(2592, 'd');
    user->ed25519_public_key = std::string(32, 'e');
    user->kyber_public_key = std::string(1568, 'k');
    user->hash = std::string(64, 'h');
    user->image_hash = "ih";
    user->name = "ada";
    user->id = 11;
    user->created = 1;
    user->last_read_id = 2;
    user->modified = 3;
    user->bits = user_data::bit_active;
    user->image_height = 4;
    user->image_size = 5;
    user->image_width = 6;
    user->unread = 7;
    user->avatar = 200;
    return user;
}

std::shared_ptr<channel_data> filled_channel()
{
    auto channel = std::make_shared<channel_data>();
    channel->roles = {filled_role()};
    channel->rooms = {nullptr, filled_room()};
    channel->users = {filled_user()};
    channel->category = "c";
    channel->description = std::string(300, 'x');
    channel->glyph = "g";
    channel->image_hash = "ih";
    channel->name = "lobby";
    channel->id = 1;
    channel->created = 2;
    channel->last_read_id = 3;
    channel->owner_id = 4;
    channel->bits = channel_data::bit_secret;
    channel->color = 5;
    channel->image_height = 6;
    channel->image_size = 7;
    channel->image_width = 8;
    channel->modified = 9;
    channel->rank = 10;
    channel->unread = 11;
    return channel;
}

std::shared_ptr<server_data> filled_server()
{
    auto server = std::make_shared<server_data>();
    server->description = "d";
    server->icon_hash = "i";
    server->image_hash = "j";
    server->motd = "welcome";
    server->name = "tavrine";
    server->created = 1;
    server->modified = 2;
    server->started = 3;
    server->bits = server_data::bit_secret;
    server->icon_height = 4;
    server->icon_size = 5;
    server->icon_width = 6;
    server->image_height = 7;
    server->image_size = 8;
    server->image_width = 9;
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
    auto text = std::make_shared<text_data>(40);
    text->mentions[0] = {11, "ada"};
    text->mentions[70000] = {12, std::string(40, 'n')};
    text->files = {filled_file(), nullptr};
    text->cipher_key = "k";
    text->cipher_text = "c";
    text->signature = std::string(64, 's');
    text->text = "hi @ada";
    text->created = 1;
    text->modified = 2;
    text->owner_id = 11;
    text->quoted_id = 39;
    text->social_id = 0;
    text->bits = text_data::bit_owner | text_data::bit_last;
    text->quoted = std::make_shared<text_data>(39);
    text->quoted->text = "earlier";
    return text;
}

std::shared_ptr<voip_data> filled_voip()
{
    auto voip = std::make_shared<voip_data>();
    voip->data = std::string(160, '\x55');
    voip->user_id = 11;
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
    auto push = std::make_shared<fcm_room_data>();
    push->room_name = "general";
    push->signature = std::string(64, 's');
    push->text = "hi";
    push->user_hash = std::string(64, 'h');
    push->user_key = std::string(32, 'k');
    push->user_name = "ada";
    push->channel_id = 1;
    push->room_id = 2;
    push->social_id = 3;
    push->text_id = 4;
    push->bits = fcm_room_data::bit_files | fcm_room_data::bit_truncated;
    return push;
}

std::shared_ptr<fcm_user_data> filled_user_push()
{
    auto push = std::make_shared<fcm_user_data>();
    push->cipher_key = "k";
    push->cipher_text = "c";
    push->signature = std::string(64, 's');
    push->text = "hi";
    push->user_hash = std::string(64, 'h');
    push->user_key = std::string(32, 'k');
    push->user_name = "ada";
    push->text_id = 4;
    push->user_id = 5;
    push->bits = 0xff;
    return push;
}

std::shared_ptr<records_response> filled_response()
{
    auto response = std::make_shared<records_response>();
    response->id = 77;
    response->sender_id = 0xdeadbeef;
    response->timestamp = 1700000000000;
    response->status = 0;
    response->count = 3;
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
    std::size_t offset = 0;
    const auto header_object = unpack_bounded(frame.data(), frame.size(), offset);
    data_header header;
    header.msgpack_unpack(message_object(header_object.get()));
    const auto body = unpack_bounded(frame.data(), frame.size(), offset);
    return make_area_message(header, message_object(body.get()), routes);
}

} // namespace test
} // namespace tav
