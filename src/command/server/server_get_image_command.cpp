/*
 * Loads both server pictures straight into the response. The work sits in `check`, not in a
 * `read`, because reading a file can fail and only `check` returns a verdict.
 */
#include "command/server/server_get_image_command.h"

#include "command/command_frame.ipp"
#include "core/entity.h"
#include "core/exception.h"
#include "db/table/config_component.h"
#include "message/server/server_fieldless_messages.h"
#include "message/server/server_get_image_response.h"
#include "server/content_store.h"

namespace tav {

verdict server_get_image_command::check(context& call) const
{
    const auto config = call.user()->find<config_component>();
    // Without the configuration there are no digests to read by, so the call throws before the
    // store is touched.
    if (!config)
        throw exception("Missing configuration");
    auto& store = call.store();
    // A missing file reads as no picture; one larger than a frame answers 7, unreadable 2.
    for (const auto& [digest, bytes] : {std::pair{config->get_icon_hash_bytes(), &call.response->icon},
                                        std::pair{config->get_image_hash_bytes(), &call.response->image}}) {
        // The icon is read first; a failure on either picture refuses the whole request, even when
        // the other was read.
        const auto status = store.read_whole(digest, *bytes);
        if (status != data_status::none)
            return verdict::refuse(status == data_status::invalid_limit ? status : data_status::exception);
    }
    return verdict::proceed();
}

template class command_frame<server_get_image_command, server_get_image_request, server_get_image_response>;

} // namespace tav
