// The factory's maker of the push gateway area (area 10): its routing table, one row per
// (kind, type) it accepts. The area has no notifications: a notify frame is turned away as
// a kind it does not serve. Stateless: any thread may call it.
#pragma once

#include "message/message_fwd.h"
#include "message/message_route.h"

#include <memory>
#include <span>

namespace tav {

// See `make_area_message` for what it returns and throws.
std::shared_ptr<data> make_fcm_message(const data_header& header, const message_object& body);

// The rows, for the tests that walk every routed class.
std::span<const message_route> fcm_routes();

} // namespace tav
