// The record of one attachment.
#pragma once

#include "message/server/server_text_file_response.h"

#include <cstdint>
#include <memory>

namespace tav {

// A forward declaration is enough here, since a `shared_ptr` member can be declared and destroyed
// while the type is incomplete.
class file_data;

class server_get_text_file_response final
    : public message_codec<server_get_text_file_response, server_text_file_response>
{
public:
    static constexpr data_type message_type = data_type::get_text_file;

    // Null unless the caller owns the attachment.
    std::shared_ptr<file_data> file;

    static constexpr auto wire()
    {
        // `file` is listed without `non_zero`, unlike the records of the join response, so a null
        // record does not by itself fail that check.
        return fields<server_get_text_file_response, server_text_file_response>(
            &server_get_text_file_response::file);
    }

    server_get_text_file_response();
    explicit server_get_text_file_response(const std::shared_ptr<data_request>& request);
};

} // namespace tav
