#include "command/server/server_join_command.h"

#include "command/command_frame.ipp"
#include "command/record_bounds.h"
#include "command/server/role_checks.h"
#include "core/entity.h"
#include "core/clock.h"
#include "core/exception.h"
#include "crypto/aes_gcm_component.h"
#include "crypto/ed25519_keys.h"
#include "crypto/pqc/dilithium.h"
#include "crypto/pqc/kyber.h"
#include "db/table/role_table.h"
#include "db/table/server_table.h"
#include "db/table/user_with_roles_table.h"
#include "message/role_data.h"
#include "message/server/server_data.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_join_request.h"
#include "message/server/server_join_response.h"
#include "message/user/user_data.h"
#include "net/pqc_socket.h"
#include "net/tcp_async_socket.h"
#include "server/data_notify_list_component.h"
#include "server/device_entity.h"
#include "server/join_write_component.h"
#include "server/user_admin_set_component.h"
#include "server/user_component.h"

namespace tav {

namespace {

// A digest as the rows keep it (SHA-512): a picture's and a user's key hash.
constexpr std::uint64_t digest_bytes = 64;
// The server's record at every bound: its numbers, description, two picture digests, name and
// message of the day.
constexpr std::uint64_t widest_server_record_bytes = record_numbers_bytes +
                                                     server_edit_request::max_description_bytes +
                                                     2 * digest_bytes + server_edit_request::max_name_bytes +
                                                     server_edit_request::max_motd_bytes;
// A user's own record at every bound: its numbers, three public keys, key hash, picture
// digest, name and every role.
constexpr std::uint64_t widest_own_user_record_bytes =
    record_numbers_bytes + dilithium_public_key_bytes + ed25519_keys::public_key_size + kyber_public_key_bytes +
    2 * digest_bytes + server_join_request::max_name_bytes + max_roles * widest_role_record_bytes;

} // namespace

// A join answer holds both records with its own fields and widest padding.
static_assert(widest_server_record_bytes + widest_own_user_record_bytes + 8 * 1024 <=
              tcp_async_socket::max_message_size);

verdict server_join_command::check(context& call) const
{
    auto& response = *call.response;
    response.server = server_get(&call.connection(), call.requester_id());
    if (!response.server)
        return verdict::refuse(data_status::invalid_object);
    response.user = user_get_with_roles(&call.connection(), call.requester_id(), call.requester_id(), false);
    if (!response.user)
        return verdict::refuse(data_status::invalid_object);
    return verdict::proceed();
}

void server_join_command::read(context& call) const
{
    const auto& request = *call.request;
    auto& requester = call.requester();
    requester.set_active(true);
    // Taken after the user is marked active, as a removal counts itself before it marks the user
    // inactive: a removal between the two is seen here, or leaves the user inactive, and the
    // token is dropped either way.
    call.state.removals = requester.removals();
    requester.avatar = request.avatar;
    requester.modified = static_cast<std::uint64_t>(system_milliseconds());
    requester.set_name(request.name);

    auto& user = *call.response->user;
    user.modified = requester.modified;
    user.name = requester.get_name();

    const auto device = find_or_make_device_entity(call.user(), request.id, request.sender_id);
    const auto key = device->get<aes_gcm_component>();
    const auto ring = device->get<data_notify_list_component>();
    if (!key || !ring)
        throw exception("Incomplete device entity");
    call.socket()->copy_key_to(*key);
    ring->reset();

    // Shown in the answer only; no role row is written.
    if (requester.is_admin()) {
        const auto admins = call.user()->find<user_admin_set_component>();
        if (admins && admins->get_role())
            user.roles.insert(user.roles.begin(), admins->get_role());
    } else if (user.roles.empty()) {
        if (auto role = role_get_default(&call.connection()); role && role->valid())
            user.roles.push_back(std::move(role));
    }
}

void server_join_command::after(context& call) const
{
    const auto& request = *call.request;
    // The token counts as registered when the join was answered, however late it is written.
    entity::require<join_write_component>(call.user())
        ->write(request.id, request.token, request.platform, call.response->user->modified, call.state.removals);
}

template class command_frame<server_join_command, server_join_request, server_join_response, server_join_state>;

} // namespace tav
