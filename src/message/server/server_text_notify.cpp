/*
 * Builds text notifies from a type alone or from a request, taking over the text's id where there
 * is one.
 */
#include "message/server/server_text_notify.h"

#include "message/server/server_text_request.h"
#include "message/wire_codec.h"

namespace tav {

server_text_notify::server_text_notify(data_type type) : message_codec(type) {}

server_text_notify::server_text_notify(const std::shared_ptr<data_request>& request) : message_codec(request)
{
    // Null for a null or different request: text_id stays 0.
    if (const auto text = std::dynamic_pointer_cast<server_text_request>(request))
        text_id = text->text_id;
}

template class message_codec<server_text_notify, server_notify>;

} // namespace tav
