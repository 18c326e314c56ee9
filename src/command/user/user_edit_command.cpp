#include "command/user/user_edit_command.h"

#include "command/command_frame.ipp"
#include "command/user/user_target.h"
#include "core/clock.h"
#include "core/entity.h"
#include "core/permissions.h"
#include "db/table/user_table.h"
#include "message/server/server_join_request.h"
#include "message/user/user_data.h"
#include "message/user/user_edit_request.h"
#include "message/user/user_fieldless_messages.h"
#include "server/content_store.h"
#include "server/user_component.h"
#include "server/user_map_component.h"

namespace tav {

namespace {

// True when the edit writes a value a client sees that the row does not hold yet; the stamp
// of `modified` alone tells no one anything, so it alone notifies no device.
bool shows_a_change(const user_data& before, const user_edit_request& request, bool image,
                    const std::string& image_now)
{
    if ((before.bits.load() & user_data::bit_active) == 0)
        return true;
    if (request.has_avatar() && request.avatar != before.avatar)
        return true;
    if (request.has_name() && request.name != before.name)
        return true;
    if (!image)
        return false;
    if (image_now.empty())
        return !before.image_hash.empty();
    return image_now != before.image_hash || request.image_height != before.image_height ||
           request.image_size != before.image_size || request.image_width != before.image_width;
}

// The user's copy in memory follows its row once the row is committed, on the server strand where
// both change, before the answer leaves: a join's write that waits takes the user's values from
// it, and must write back neither what this edit replaced nor what an edit that failed would
// have written, and a join answered after this edit sets its own values over these.
void follow_row(const command_call& call, const user_edit_request& request, bool image, std::uint64_t modified)
{
    const auto users = call.user() ? call.user()->find<user_map_component>() : nullptr;
    const auto user = users ? users->get_by_id(request.user_id) : nullptr;
    const auto profile = user ? user->get<user_component>() : nullptr;
    if (!profile)
        return;
    profile->set_active(true);
    profile->modified.store(modified);
    if (request.has_avatar())
        profile->avatar.store(request.avatar);
    if (request.has_name())
        profile->set_name(request.name);
    if (image) {
        const bool cleared = request.image.empty();
        profile->set_image_hash(cleared ? std::string() : request.image_hash);
        profile->image_height.store(cleared ? 0 : request.image_height);
        profile->image_size.store(cleared ? 0 : request.image_size);
        profile->image_width.store(cleared ? 0 : request.image_width);
    }
}

} // namespace

verdict user_edit_command::check(context& call) const
{
    if (const verdict found = resolve_user_or_self(call); found.refused())
        return found;
    const auto& request = *call.request;
    // The same role test as every other guard: role 1's bits count for a user with roles too.
    const bool others = call.allowed(permissions::other_users);
    if (request.user_id != call.requester_id() && !others)
        return verdict::refuse(data_status::invalid_access);
    // The name goes into every listing: no longer than a join would have taken it.
    if (request.has_name() && request.name.size() > server_join_request::max_name_bytes)
        return verdict::refuse(data_status::invalid_request);

    call.state.may_set = others || call.allowed(permissions::user_image);
    if (!request.has_image() || !call.state.may_set || request.image.empty())
        return verdict::proceed();
    const data_status stored = call.store_whole(request.image, request.image_hash, call.state.claim);
    if (stored != data_status::none)
        return verdict::refuse(stored == data_status::invalid_hash ? stored : data_status::exception);
    return verdict::proceed();
}

void user_edit_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    const bool image = request.has_image() && call.state.may_set;
    const std::string image_now = request.image.empty() ? std::string() : request.image_hash;
    // Read on the strand, where every edit of the row runs: the replaced image is the one
    // this edit overwrites, and what clients see is what this edit changes.
    const auto row = user_get(&connection, request.user_id);
    if (!row) {
        call.set_changed(false);
        return;
    }
    const std::string before = image ? row->image_hash : std::string();

    const auto modified = static_cast<std::uint64_t>(system_milliseconds());
    const bool written = user_update(&connection, request, image, modified) > 0;
    if (written)
        call.state.modified = modified;
    call.set_changed(written && shows_a_change(*row, request, image, image_now));
    if (written && image && before != image_now)
        call.state.replaced = before;
}

notice user_edit_command::notify(context& call) const
{
    return notice::every_device(std::make_shared<user_edit_notify>(call.request));
}

void user_edit_command::settle(context& call) const
{
    const auto& request = *call.request;
    if (call.state.modified != 0)
        follow_row(call, request, request.has_image() && call.state.may_set, call.state.modified);
}

void user_edit_command::after(context& call) const
{
    // The new image's row is written: its file needs no claim any more.
    call.state.claim = {};
    if (!call.state.replaced.empty())
        call.store().remove(call.state.replaced);
}

template class command_frame<user_edit_command, user_edit_request, user_edit_response, user_edit_image>;

} // namespace tav
