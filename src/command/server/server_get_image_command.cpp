#include "command/server/server_get_image_command.h"

#include "command/command_frame.ipp"
#include "core/entity.h"
#include "core/exception.h"
#include "core/file_util.h"
#include "core/paths_component.h"
#include "db/table/config_component.h"
#include "message/server/server_get_image_request.h"
#include "message/server/server_get_image_response.h"

namespace tav {

namespace {

// The stored file of a base-58 name; empty without a name or a file.
std::string stored_bytes(const paths_component& paths, const std::string& name)
{
    return name.empty() ? std::string() : read_file(path(paths.obj_folder) / name);
}

} // namespace

void server_get_image_command::read(context& call) const
{
    const auto config = call.user()->find<config_component>();
    const auto paths = call.user()->find<paths_component>();
    if (!config || !paths)
        throw exception("Missing configuration");
    call.response->icon = stored_bytes(*paths, config->get_icon_hash());
    call.response->image = stored_bytes(*paths, config->get_image_hash());
}

template class command_frame<server_get_image_command, server_get_image_request, server_get_image_response>;

} // namespace tav
