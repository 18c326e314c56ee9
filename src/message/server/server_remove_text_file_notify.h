// The 3010 notify shape: built only by the factory.
#pragma once

#include "message/server/server_remove_text_file_request.h"
#include "message/server/server_text_file_notify.h"

#include <cstdint>

namespace tav {

class server_remove_text_file_notify final
    : public message_codec<server_remove_text_file_notify, server_text_file_notify>
{
public:
    // The request, the response and this notification use the same constant, so the three are told
    // apart by kind and not by type.
    static constexpr data_type message_type = remove_text_file_type;

    // Adds no element of its own after the nested base part.
    static constexpr auto wire() { return fields<server_remove_text_file_notify, server_text_file_notify>(); }

    server_remove_text_file_notify();
};

} // namespace tav
