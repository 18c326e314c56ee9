// The files of the folder. A null entry is read from nil but never stored by the command.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class room_get_files_request;

class room_get_files_response final : public message_codec<room_get_files_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_files;

    std::vector<std::shared_ptr<file_data>> files;

    static constexpr auto wire()
    {
        return fields<room_get_files_response, room_response>(&room_get_files_response::files);
    }

    room_get_files_response();
    explicit room_get_files_response(const std::shared_ptr<room_get_files_request>& request);

    bool empty() const override { return files.empty(); }
};

} // namespace tav
