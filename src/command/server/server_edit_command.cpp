#include "command/server/server_edit_command.h"

#include "command/command_frame.ipp"
#include "core/clock.h"
#include "core/entity.h"
#include "core/exception.h"
#include "db/table/config_component.h"
#include "db/table/server_table.h"
#include "message/server/server_edit_notify.h"
#include "message/server/server_edit_request.h"
#include "message/server/server_edit_response.h"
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

} // namespace

verdict server_edit_command::check(context& call) const
{
    const auto& request = *call.request;
    const bool new_icon = request.has_icon() && !request.icon.empty();
    const bool new_image = request.has_image() && !request.image.empty();
    if (!new_icon && !new_image)
        return verdict::proceed();

    // The picture read answers both pictures in one frame: a new one must fit beside the other.
    const auto& config = config_of(call);
    const std::uint64_t icon_bytes = request.has_icon() ? request.icon.size() : config.icon_size.load();
    const std::uint64_t image_bytes = request.has_image() ? request.image.size() : config.image_size.load();
    if (icon_bytes + image_bytes + picture_answer_overhead > content_store::max_frame_bytes)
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
        config.image_size = image_now.empty() ? 0 : request.image_size;
        config.image_width = image_now.empty() ? 0 : request.image_width;
    }
    if (request.has_name())
        config.set_name(request.name);
    if (request.has_secret())
        config.set_private(request.secret());
    if (request.has_icon()) {
        config.set_icon_hash(icon_now);
        config.icon_height = icon_now.empty() ? 0 : request.icon_height;
        config.icon_size = icon_now.empty() ? 0 : request.icon_size;
        config.icon_width = icon_now.empty() ? 0 : request.icon_width;
    }
    if (request.has_motd())
        config.set_motd(request.motd);
}

notice server_edit_command::notify(context& call) const
{
    return notice::every_device(std::make_shared<server_edit_notify>(call.request));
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
}

template class command_frame<server_edit_command, server_edit_request, server_edit_response, server_edit_pictures>;

} // namespace tav
