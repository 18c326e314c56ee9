// One row of an area's routing table: the kind and type a received header must name, and
// how to make an empty message of the class they choose. Each area keeps one table of
// rows; adding a message class to the factory is adding its row:
//
//     route<room_get_request>(),
//
// The kind and type come from the class's own constants (`message_kind` from its kind base,
// `message_type` from the class), so there is no second list to keep in step. A table
// states `static_assert(distinct_routes(routes));`, so a repeated row does not compile.
#pragma once

#include "message/data_kind.h"
#include "message/data_type.h"
#include "message/message_fwd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace tav {

struct message_route
{
    std::uint16_t kind;
    std::uint16_t type;
    std::shared_ptr<data> (*make)();
};

template <class T>
constexpr message_route route()
{
    return {code(T::message_kind), code(T::message_type),
            []() -> std::shared_ptr<data> { return std::make_shared<T>(); }};
}

// True when no two rows name the same (kind, type).
constexpr bool distinct_routes(std::span<const message_route> routes)
{
    for (std::size_t i = 0; i < routes.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (routes[i].kind == routes[j].kind && routes[i].type == routes[j].type)
                return false;
    return true;
}

// Which kinds an area's maker serves.
enum class area_kinds
{
    all,          // request, response, notify
    no_notifies,  // request, response
};

// The shape of every area maker. A kind the area does not serve gives null, silently; a
// (kind, type) without a row throws std::runtime_error "Invalid: " and the header's text
// form, before the body is looked at; a nil body gives null; otherwise the new message is read from the body, whose errors
// propagate (the half-built message is released).
std::shared_ptr<data> make_area_message(const data_header& header, const message_object& body,
                                        std::span<const message_route> routes, area_kinds kinds = area_kinds::all);

} // namespace tav
