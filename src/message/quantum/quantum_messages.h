// The factory's maker of the quantum area (area 9): its routing table, one row per
// (kind, type) it accepts. Stateless: any thread may call it.
#pragma once

#include "message/message_fwd.h"
#include "message/message_route.h"

#include <memory>
#include <span>

namespace tav {

// See `make_area_message` for what it returns and throws.
std::shared_ptr<data> make_quantum_message(const data_header& header, const message_object& body);

// The rows, for the tests that walk every routed class.
std::span<const message_route> quantum_routes();

} // namespace tav
