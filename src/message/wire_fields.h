// The one description of a class's wire form. Every message and record class lists its own
// fields, in wire order, in a static `wire()`:
//
//     static constexpr auto wire()
//     {
//         return fields<room_request, data_request>(&room_request::channel_id, &room_request::room_id);
//     }
//
// The class packs as one MessagePack array: its base's part first (when a base is named),
// then the listed fields. Packing, positional unpacking and the packed-size bound are all
// derived from this list by the codec, so they cannot drift apart. A class without own
// fields still declares `fields<cls, base>()`: the codec refuses, at compile time, a class
// that would silently inherit its base's list. Light on purpose: included by every message
// header.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>

namespace tav {

// The base of a chain's root part (`data`, `data_object`): no base element is written.
struct no_base
{
};

template <class Owner, class Base, class... Members>
struct wire_fields
{
    using owner = Owner;
    using base = Base;
    static constexpr bool has_base = !std::is_same_v<Base, no_base>;
    static constexpr std::size_t field_count = sizeof...(Members);
    static constexpr std::size_t element_count = field_count + (has_base ? 1 : 0);

    std::tuple<Members...> members;
};

template <class Owner, class Base = no_base, class... Members>
constexpr wire_fields<Owner, Base, Members...> fields(Members... members)
{
    static_assert((std::is_member_object_pointer_v<Members> && ...), "wire fields are data members");
    static_assert(std::is_same_v<Base, no_base> || std::is_base_of_v<Base, Owner>, "the base part is a base class");
    return {{members...}};
}

} // namespace tav
