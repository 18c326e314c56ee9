// The matches of a room search for files and folders; empty only when both lists are.
#pragma once

#include "message/room/room_response.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tav {

class file_data;
class folder_data;
class room_search_files_folders_request;

class room_search_files_folders_response final : public message_codec<room_search_files_folders_response, room_response>
{
public:
    // On the wire: never renumber.
    static constexpr data_type message_type = data_type::search_files_folders;

    std::vector<std::shared_ptr<file_data>> files;
    std::vector<std::shared_ptr<folder_data>> folders;

    static constexpr auto wire()
    {
        return fields<room_search_files_folders_response, room_response>(&room_search_files_folders_response::files,
                                                                         &room_search_files_folders_response::folders);
    }

    room_search_files_folders_response();
    explicit room_search_files_folders_response(const std::shared_ptr<room_search_files_folders_request>& request);

    bool empty() const override { return files.empty() && folders.empty(); }
};

} // namespace tav
