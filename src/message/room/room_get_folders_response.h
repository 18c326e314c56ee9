// The sub-folders of the folder.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

// Forward declarations are enough, as this header only holds and passes shared pointers; code that
// reads a record needs the full class.
class folder_data;
class room_get_folders_request;

class room_get_folders_response final : public message_codec<room_get_folders_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::get_folders;

    std::vector<std::shared_ptr<folder_data>> folders;

    static constexpr auto wire()
    {
        return fields<room_get_folders_response, room_response>(&room_get_folders_response::folders);
    }

    room_get_folders_response();
    explicit room_get_folders_response(const std::shared_ptr<room_get_folders_request>& request);

    // Counts entries without looking into them: a list holding one null pointer is not empty.
    bool empty() const override { return folders.empty(); }
};

} // namespace tav
