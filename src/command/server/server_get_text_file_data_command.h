// Streams one of the caller's attachments from an offset: the answer carries the bytes
// that follow, then the stored file goes out in chunks of the asked size clamped to one
// frame, and only then is the next request read. 3 for another user's attachment, 8
// without a stored hash, 13 for a missing or empty file or an offset at or past its end.
#pragma once

#include "command/command_frame.h"
#include "command/download_stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tav {

class server_get_text_file_data_request;
class server_get_text_file_data_response;

struct server_download_state
{
    download_plan plan;
};

class server_get_text_file_data_command final
    : public command_frame<server_get_text_file_data_command, server_get_text_file_data_request,
                           server_get_text_file_data_response, server_download_state>
{
public:
    static constexpr command_settings settings{};

    verdict check(context& call) const;
    void read(context& call) const;
};

} // namespace tav
