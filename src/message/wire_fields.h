// The one description of a class's wire form. Every message and record class lists its own
// fields, in wire order, in a static `wire()`; a field may carry the rule its value must
// keep for the message to be valid:
//
//     static constexpr auto wire()
//     {
//         return fields<room_add_request, room_request>(non_zero(&room_add_request::channel_id),
//                                                       length(&room_add_request::name, 1, 128),
//                                                       count_at_most(&room_add_request::mentions, 64));
//     }
//
// The class packs as one MessagePack array: its base's part first (when a base is named),
// then the listed fields. Packing, positional unpacking, the packed-size bound and `valid()`
// are all derived from this list by the codec, so they cannot drift apart; a list's count
// rule is also enforced by the reader before it allocates. A class without own fields still
// declares `fields<cls, base>()`: the codec refuses, at compile time, a class that would
// silently inherit its base's list. Light on purpose: included by every message header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <tuple>
#include <type_traits>

namespace tav {

// The base of a chain's root part (`data`, `data_object`): no base element is written.
struct no_base
{
};

// The rules a field can carry. Each names the smallest contract the receive path checks
// before a command sees the value; a rule that spans fields stays hand-written in `valid()`.
namespace field_rule {

// An integer other than 0, or a record that is present.
struct non_zero
{
};

// A byte string's length, or a list's, set or map's entry count, within [min, max].
struct size
{
    std::size_t min = 0;
    std::size_t max = std::numeric_limits<std::size_t>::max();
};

// An integer within [min, max].
struct range
{
    std::uint64_t min = 0;
    std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
};

} // namespace field_rule

// A member and its rule, as one entry of a wire list.
template <class Member, class Rule>
struct ruled_field
{
    Member member;
    Rule rule;
};

template <class C, class T>
constexpr ruled_field<T C::*, field_rule::non_zero> non_zero(T C::*member)
{
    return {member, {}};
}

// At least one byte (or entry).
template <class C, class T>
constexpr ruled_field<T C::*, field_rule::size> not_empty(T C::*member)
{
    return {member, {1}};
}

template <class C, class T>
constexpr ruled_field<T C::*, field_rule::size> length(T C::*member, std::size_t min, std::size_t max)
{
    return {member, {min, max}};
}

template <class C, class T>
constexpr ruled_field<T C::*, field_rule::size> length_at_most(T C::*member, std::size_t max)
{
    return {member, {0, max}};
}

// A list's entries: also refused by the reader before it allocates.
template <class C, class T>
constexpr ruled_field<T C::*, field_rule::size> count_at_most(T C::*member, std::size_t max)
{
    return {member, {0, max}};
}

template <class C, class T>
constexpr ruled_field<T C::*, field_rule::range> in_range(T C::*member, std::uint64_t min, std::uint64_t max)
{
    return {member, {min, max}};
}

template <class T>
struct is_ruled_field : std::false_type
{
};

template <class M, class R>
struct is_ruled_field<ruled_field<M, R>> : std::true_type
{
};

template <class Entry>
concept wire_entry = std::is_member_object_pointer_v<Entry> || is_ruled_field<Entry>::value;

template <class Owner, class Base, class... Entries>
struct wire_fields
{
    using owner = Owner;
    using base = Base;
    static constexpr bool has_base = !std::is_same_v<Base, no_base>;
    static constexpr std::size_t field_count = sizeof...(Entries);
    static constexpr std::size_t element_count = field_count + (has_base ? 1 : 0);

    std::tuple<Entries...> members;
};

template <class Owner, class Base = no_base, class... Entries>
constexpr wire_fields<Owner, Base, Entries...> fields(Entries... members)
{
    static_assert((wire_entry<Entries> && ...), "wire fields are data members, with or without a rule");
    static_assert(std::is_same_v<Base, no_base> || std::is_base_of_v<Base, Owner>, "the base part is a base class");
    return {{members...}};
}

// The number of elements a class's part packs as: its fields plus one for its base's part.
template <class T>
inline constexpr std::size_t wire_element_count = decltype(T::wire())::element_count;

} // namespace tav
