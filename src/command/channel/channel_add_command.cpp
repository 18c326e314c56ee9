#include "command/channel/channel_add_command.h"

#include "command/channel/channel_guard.h"
#include "command/channel_bounds.h"
#include "command/command_frame.ipp"
#include "command/repeat_post.h"
#include "core/clock.h"
#include "core/permissions.h"
#include "db/table/channel_access_table.h"
#include "db/table/channel_table.h"
#include "message/channel/channel_add_request.h"
#include "message/channel/channel_fieldless_messages.h"
#include "server/content_store.h"

namespace tav {

namespace {

// The owner's channel under the request's nonce, and whether it is this request's channel.
earlier_post earlier_channel(sql_connection& connection, const channel_add_request& request, std::uint64_t owner)
{
    return channel_find_by_nonce(&connection, request, owner, !request.image.empty()).value_or(earlier_post{});
}

} // namespace

verdict channel_add_command::check(context& call) const
{
    const auto& request = *call.request;
    // A request that names its channel asks for nothing new.
    if (request.channel_id != 0)
        return verdict::answer();
    if (!call.allowed(request.secret() ? permissions::secret_channel : permissions::public_channel))
        return verdict::refuse(data_status::invalid_access);

    if (const auto earlier = earlier_channel(call.connection(), request, call.requester_id()); earlier.id != 0)
        return repeat_verdict(earlier, call.response->channel_id);
    if (request.image.empty())
        return verdict::proceed();
    if (!content_store::matches(request.image, request.image_hash))
        return verdict::refuse(data_status::invalid_hash);
    const auto stored = call.store_whole(request.image, request.image_hash, call.state);
    return stored == data_status::none ? verdict::proceed() : verdict::refuse(data_status::exception);
}

void channel_add_command::apply(context& call, sql_connection& connection) const
{
    auto& request = *call.request;
    const earlier_post earlier = earlier_channel(connection, request, call.requester_id());
    if (ends_change(call, repeat_in_change(earlier, call.response->channel_id)))
        return;
    std::uint64_t id = 0;
    if (!keep_within_channel_bounds(call, *call.response, name, connection, 0, [&] {
            id = channel_insert(&connection, request, call.requester_id(),
                                static_cast<std::uint64_t>(system_milliseconds()), !request.image.empty());
            return id;
        }))
        return;
    call.set_changed(id != 0);
    // The notify is built from the request, so it carries the new id too.
    request.channel_id = id;
    call.response->channel_id = id;
}

notice channel_add_command::notify(context& call) const
{
    return channel_notice(std::make_shared<channel_add_notify>(call.request), call.request->channel_id);
}

void channel_add_command::after(context& call) const
{
    // The row naming the image is written: its file needs no claim any more.
    call.state = {};
}

template class command_frame<channel_add_command, channel_add_request, channel_add_response, file_write_claim>;

} // namespace tav
