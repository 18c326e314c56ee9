// The answer to a state edit: the status alone.
#pragma once

#include "message/server/server_response.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_edit_state_response final : public message_codec<server_edit_state_response, server_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::edit_state;

    static constexpr auto wire() { return fields<server_edit_state_response, server_response>(); }

    server_edit_state_response();
    explicit server_edit_state_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
