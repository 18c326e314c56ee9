// Reads a page of the caller's server texts: up to 16 below the request's id, newest
// first, each with its attachments; the caller's oldest text carries `last`.
#pragma once

#include "command/command_frame.h"

#include <cstdint>
#include <memory>

namespace tav {

class server_get_texts_request;
class server_get_texts_response;

class server_get_texts_command final
    : public command_frame<server_get_texts_command, server_get_texts_request, server_get_texts_response>
{
public:
    static constexpr command_settings settings{};

    void read(context& call) const;
};

} // namespace tav
