// The factory's maker of the user area (area 8): its routing table, one row per
// (kind, type) it accepts. Stateless: any thread may call it.
#pragma once

#include "message/message_fwd.h"
#include "message/message_route.h"

#include <memory>
#include <span>

namespace tav {

// See `make_area_message` for what it returns and throws.
std::shared_ptr<data> make_user_message(const data_header& header, const message_object& body);

// The rows, for the tests that walk every routed class.
std::span<const message_route> user_routes();

} // namespace tav
