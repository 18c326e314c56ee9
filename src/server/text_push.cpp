#include "server/text_push.h"

#include "core/context_component.h"
#include "core/entity.h"
#include "core/global_entity.h"
#include "core/log.h"
#include "crypto/ed25519_to_x25519.h"
#include "crypto/x25519_encrypter.h"
#include "db/sql_connection_proxy.h"
#include "db/table/channel_table.h"
#include "db/table/fcm_token_table.h"
#include "db/table/room_table.h"
#include "db/table/user_table.h"
#include "message/fcm/fcm_add_request.h"
#include "message/fcm_room_data.h"
#include "message/fcm_user_data.h"
#include "message/room/room_add_text_request.h"
#include "message/user/user_add_text_request.h"
#include "db/table/config_component.h"
#include "server/gateway_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_blacklist_component.h"
#include "server/user_component.h"
#include "server/user_whitelist_component.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace tav {
namespace {

// Platforms that show a visible alert; the others get only the sealed payload.
constexpr std::uint8_t alert_platform = 2;
constexpr std::string_view encrypted_alert = "Encrypted Message";
constexpr std::size_t signature_bytes = 64;

using rows_type = std::vector<push_token>;

struct alert
{
    std::string text;
    std::string title;
};

// Leaves out the rows of users the server would not let in now, by the handshake's rules:
// administrators and whitelisted users always, nobody else on a private server, and on a
// public one everybody but the blacklisted.
void keep_admitted(rows_type& rows)
{
    const auto owner = global_entity;
    const auto config = owner ? owner->get<config_component>() : nullptr;
    const auto admins = owner ? owner->get<user_admin_set_component>() : nullptr;
    const auto whitelist = owner ? owner->get<user_whitelist_component>() : nullptr;
    const auto blacklist = owner ? owner->get<user_blacklist_component>() : nullptr;
    const bool closed = config && config->is_private();
    std::erase_if(rows, [&](const push_token& row) {
        if ((admins && admins->contains(row.hash)) || (whitelist && whitelist->contains(row.hash)))
            return false;
        return closed || (blacklist && blacklist->contains(row.hash));
    });
}

// What every request of one text shares.
struct shared_push
{
    std::string record;
    std::uint8_t payload_type = 0;
    alert shown;
};

// One request per row, each sealed on its own (a fresh ephemeral key per token) when the
// gateway's lane takes it: the sealing runs on the gateway's threads, not the caller's. A
// row that fails is logged there and skipped; the others are still served.
void push_rows(const rows_type& rows, std::string_view record, std::uint8_t payload_type, const alert& shown,
               std::uint64_t skip_user_id)
{
    const auto gateway = global_entity ? global_entity->get<gateway_component>() : nullptr;
    if (!gateway)
        return;
    const auto common = std::make_shared<const shared_push>(shared_push{std::string(record), payload_type, shown});
    std::vector<std::shared_ptr<gateway_item>> items;
    items.reserve(rows.size());
    for (const auto& row : rows) {
        if (skip_user_id != 0 && row.user_id == skip_user_id)
            continue;
        auto item = std::make_shared<gateway_item>();
        item->build = [common, row] {
            x25519_encrypter encrypter(ed25519_to_x25519_public_key(row.ed25519_public_key));
            auto request = std::make_shared<fcm_add_request>();
            request->payload = encrypter.encrypt(common->record);
            request->set_user_hash(row.hash);
            request->platform = row.platform;
            request->set_token(row.token);
            request->payload_type = common->payload_type;
            if (request->platform == alert_platform) {
                request->text = common->shown.text;
                request->title = common->shown.title;
            }
            return request;
        };
        items.push_back(std::move(item));
    }
    gateway->add(std::move(items));
}

// The text, whole up to the limit; beyond it cut (when it may be shown) or left out.
template <class Record>
void fill_text(Record& record, const std::string& text, bool plain)
{
    if (text.size() <= push_text_bytes) {
        record.text = text;
        return;
    }
    record.bits.fetch_or(Record::bit_truncated);
    if (plain)
        record.text = text.substr(0, push_cut_bytes);
}

template <class Request, class Send>
void post_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<Request>& request, Send send)
{
    const auto context = global_entity ? global_entity->get<context_component>() : nullptr;
    // With push off (no gateway) a text costs nothing here.
    const auto gateway = global_entity ? global_entity->get<gateway_component>() : nullptr;
    if (!context || !gateway || gateway->disabled())
        return;
    boost::asio::post(context->get_io_context(), [sender, request, send] {
        try {
            send(sender, request);
        } catch (const std::exception& e) {
            log_exception(log_level::error, e);
        }
    });
}

} // namespace

void send_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request)
{
    const auto user = sender ? sender->get<user_component>() : nullptr;
    if (!user || !request)
        return;
    sql_connection_proxy lease;
    const auto room = room_get_name_channel(lease.get(), request->room_id);
    if (!room)
        return;
    // Secrecy and mutes follow the room's own channel, whatever channel the request names.
    const std::uint64_t channel_id = room->channel_id;
    const auto secret = channel_is_secret(lease.get(), channel_id);
    if (!secret)
        return;
    const auto author = user_get_author(lease.get(), user->id);
    if (!author)
        return;
    // A secret channel's texts go only to those who may see the room, by the channel's rule.
    auto rows = *secret ? fcm_token_get_secret_room_tokens(lease.get(), channel_id, request->room_id, user->id)
                        : fcm_token_get_room_tokens(lease.get(), channel_id, request->room_id, user->id);
    keep_admitted(rows);
    if (rows.empty())
        return;

    fcm_room_data record;
    record.channel_id = channel_id;
    record.room_id = request->room_id;
    record.set_room_name(room->name);
    record.social_id = request->social_id;
    record.text_id = request->text_id;
    if (request->files != 0)
        record.bits.fetch_or(fcm_room_data::bit_files);
    const bool anonymous = request->anonymous();
    if (anonymous) {
        record.bits.fetch_or(fcm_room_data::bit_anonymous);
    } else {
        record.user_hash = user->hash;
        record.set_user_name(author->name);
    }
    fill_text(record, request->text, request->no_social_id());
    const bool truncated = (record.bits.load() & fcm_room_data::bit_truncated) != 0;
    if (!record.text.empty() && !truncated && request->signature.size() == signature_bytes) {
        record.signature = request->signature;
        record.set_user_key(author->ed25519_public_key);
    }

    const alert shown{request->no_social_id() ? record.text : std::string(encrypted_alert),
                      record.user_name + " #" + record.room_name};
    push_rows(rows, record.serialize(), fcm_add_request::room_payload, shown, user->id);
}

void send_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request,
                         std::uint64_t receiver_text_id)
{
    const auto user = sender ? sender->get<user_component>() : nullptr;
    if (!user || !request)
        return;
    sql_connection_proxy lease;
    const auto author = user_get_author(lease.get(), user->id);
    if (!author)
        return;
    auto rows = fcm_token_get_user_tokens(lease.get(), request->user_id, user->id);
    keep_admitted(rows);
    if (rows.empty())
        return;

    fcm_user_data record;
    record.text_id = receiver_text_id;
    if (request->files != 0)
        record.bits.fetch_or(fcm_user_data::bit_files);
    record.user_hash = user->hash;
    record.user_id = user->id;
    record.set_user_name(author->name);
    fill_text(record, request->text, request->unencrypted());
    const bool truncated = (record.bits.load() & fcm_user_data::bit_truncated) != 0;
    if (!record.text.empty() && !truncated) {
        if (request->signature.size() == signature_bytes) {
            record.signature = request->signature;
            record.set_user_key(author->ed25519_public_key);
        }
        if (request->encrypted()) {
            record.cipher_key = request->user_cipher_key;
            record.cipher_text = request->user_cipher_text;
        }
    }

    const alert shown{record.cipher_key.empty() ? record.text : std::string(encrypted_alert), record.user_name};
    // A user who writes to himself still gets the push on his devices.
    push_rows(rows, record.serialize(), fcm_add_request::user_payload, shown, 0);
}

void post_room_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<room_add_text_request>& request)
{
    post_push(sender, request, [](const auto& who, const auto& what) { send_room_text_push(who, what); });
}

void post_user_text_push(const std::shared_ptr<entity>& sender, const std::shared_ptr<user_add_text_request>& request,
                         std::uint64_t receiver_text_id)
{
    post_push(sender, request, [receiver_text_id](const auto& who, const auto& what) {
        send_user_text_push(who, what, receiver_text_id);
    });
}

} // namespace tav
