// The matches of a room search; `text` is not copied back.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class room_search_files_request;

class room_search_files_response final : public message_codec<room_search_files_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_files;

    std::vector<std::shared_ptr<file_data>> files;

    static constexpr auto wire()
    {
        return fields<room_search_files_response, room_response>(&room_search_files_response::files);
    }

    room_search_files_response();
    explicit room_search_files_response(const std::shared_ptr<room_search_files_request>& request);

    bool empty() const override { return files.empty(); }
};

} // namespace tav
