// Stand-in room guard and audience for the room text commands (replaced by the room base).
#pragma once

#include "command/command_frame.h"

#include <memory>

namespace tav {

class data_notify;
class room_request;

verdict room_access(command_call& call, const room_request& request);
notice room_audience(std::shared_ptr<data_notify> notify, std::uint64_t room_id);

} // namespace tav
