// The server's row changed (type 2000): told to every device and kept in every ring. It
// carries no field of the row, which clients read again; the acting user is the editor.
#pragma once

#include "message/server/server_notify.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_edit_notify final : public message_codec<server_edit_notify, server_notify>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit;

    static constexpr auto wire() { return fields<server_edit_notify, server_notify>(); }

    server_edit_notify();
    explicit server_edit_notify(const std::shared_ptr<data_request>& request);
};

} // namespace tav
