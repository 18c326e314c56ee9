#include "command/server/server_edit_command.h"

#include "command/command_frame.ipp"
#include "command/room/room_voice.h"
#include "core/clock.h"
#include "core/entity.h"
#include "core/exception.h"
#include "db/table/config_component.h"
#include "db/table/server_table.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_fieldless_messages.h"
#include "server/content_store.h"

namespace tav {

namespace {

// What the picture answer needs beside the two pictures' bytes (header, fields, sealing).
constexpr std::uint64_t picture_answer_overhead = 64;

config_component& config_of(const command_call& call)
{
    const auto config = call.user()->find<config_component>();
    if (!config)
        throw exception("Missing configuration");
    return *config;
}

// The picture's digest as the row will hold it: none for a cleared picture.
std::string new_digest(const std::string& bytes, const std::string& digest)
{
    return bytes.empty() ? std::string() : digest;
}

// The length of the stored file the row names: what the picture read will send. 0 for none.
std::uint64_t stored_length(const content_store& store, const std::string& digest)
{
    std::uint64_t size = 0;
    return !digest.empty() && store.stored_size(digest, size) == data_status::none ? size : 0;
}

// The picture read answers both pictures in one frame: a new one must fit beside the one the
// row keeps, counted by its stored file, never by a size a client declared.
bool pictures_fit(const server_edit_request& request, const content_store& store, const std::string& icon_now,
                  const std::string& image_now)
{
    const std::uint64_t icon = request.has_icon() ? request.icon.size() : stored_length(store, icon_now);
    const std::uint64_t image = request.has_image() ? request.image.size() : stored_length(store, image_now);
    return icon + image + picture_answer_overhead <= content_store::max_frame_bytes;
}

bool texts_fit(const server_edit_request& request)
{
    using r = server_edit_request;
    return (!request.has_name() || request.name.size() <= r::max_name_bytes) &&
           (!request.has_motd() || request.motd.size() <= r::max_motd_bytes);
}

bool new_pictures(const server_edit_request& request)
{
    return (request.has_icon() && !request.icon.empty()) || (request.has_image() && !request.image.empty());
}

} // namespace

verdict server_edit_command::check(context& call) const
{
    const auto& request = *call.request;
    if (!texts_fit(request))
        return verdict::refuse(data_status::invalid_limit);
    const bool new_icon = request.has_icon() && !request.icon.empty();
    const bool new_image = request.has_image() && !request.image.empty();
    if (!new_icon && !new_image)
        return verdict::proceed();

    // Refused here before anything is stored; checked again on the strand, where no other
    // edit changes the other picture between the test and the update.
    const auto [icon_now, image_now] = server_get_picture_hashes(&call.connection());
    if (!pictures_fit(request, call.store(), icon_now, image_now))
        return verdict::refuse(data_status::invalid_limit);

    // Both digests are checked before either picture is stored, so a refusal stores nothing.
    if ((new_icon && !content_store::matches(request.icon, request.icon_hash)) ||
        (new_image && !content_store::matches(request.image, request.image_hash)))
        return verdict::refuse(data_status::invalid_hash);

    for (const auto& [bytes, digest, claim, wanted] :
         {std::tuple{&request.icon, &request.icon_hash, &call.state.icon_claim, new_icon},
          std::tuple{&request.image, &request.image_hash, &call.state.image_claim, new_image}}) {
        if (!wanted)
            continue;
        const auto stored = call.store_whole(*bytes, *digest, *claim);
        if (stored != data_status::none)
            return verdict::refuse(stored == data_status::invalid_hash ? stored : data_status::exception);
    }
    return verdict::proceed();
}

void server_edit_command::apply(context& call, sql_connection& connection) const
{
    const auto& request = *call.request;
    const auto [icon, image] = server_get_picture_hashes(&connection);
    if (new_pictures(request) && !pictures_fit(request, call.store(), icon, image)) {
        call.state.unfit = true;
        call.set_changed(false);
        call.response->status = data_status::invalid_limit;
        frame::log_refusal(data_status::invalid_limit, name, call);
        return;
    }
    const auto now = static_cast<std::uint64_t>(system_milliseconds());
    call.set_changed(server_update_edit(&connection, request, now) != 0);
    if (!call.changed())
        return;

    const std::string icon_now = new_digest(request.icon, request.icon_hash);
    const std::string image_now = new_digest(request.image, request.image_hash);
    if (request.has_icon() && icon != icon_now)
        call.state.replaced_icon = icon;
    if (request.has_image() && image != image_now)
        call.state.replaced_image = image;

    // The cached copy follows the row, never leads it: a failed write leaves it as it was.
    auto& config = config_of(call);
    config.modified = now;
    if (request.has_description())
        config.set_description(request.description);
    if (request.has_image()) {
        config.set_image_hash(image_now);
        config.image_height = image_now.empty() ? 0 : request.image_height;
        config.image_size = static_cast<std::uint32_t>(request.image.size());
        config.image_width = image_now.empty() ? 0 : request.image_width;
    }
    if (request.has_name())
        config.set_name(request.name);
    if (request.has_secret()) {
        call.state.made_private = request.secret() && !config.is_private();
        config.set_private(request.secret());
    }
    if (request.has_icon()) {
        config.set_icon_hash(icon_now);
        config.icon_height = icon_now.empty() ? 0 : request.icon_height;
        config.icon_size = static_cast<std::uint32_t>(request.icon.size());
        config.icon_width = icon_now.empty() ? 0 : request.icon_width;
    }
    if (request.has_motd())
        config.set_motd(request.motd);
}

notice server_edit_command::notify(context& call) const
{
    notice told = notice::every_device(std::make_shared<server_edit_notify>(call.request));
    // Whom a private server no longer admits leaves every voice session at once.
    if (call.state.made_private)
        told.then = [] { return leave_voice_of_shut_out(); };
    return told;
}

void server_edit_command::after(context& call) const
{
    // The new pictures' rows are written: their files need no claim any more.
    call.state.icon_claim = {};
    call.state.image_claim = {};
    auto& store = call.store();
    for (const auto* replaced : {&call.state.replaced_icon, &call.state.replaced_image})
        if (!replaced->empty())
            store.remove(*replaced);
    // Refused on the strand after they were stored: they go unless a row names them.
    if (call.state.unfit) {
        const auto& request = *call.request;
        if (request.has_icon() && !request.icon.empty())
            store.remove(request.icon_hash);
        if (request.has_image() && !request.image.empty())
            store.remove(request.image_hash);
    }
}

template class command_frame<server_edit_command, server_edit_request, server_edit_response, server_edit_pictures>;

} // namespace tav
