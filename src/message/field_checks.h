// Evaluation of the rules a wire list carries: what `valid()` derives from a class's fields,
// and the member behind a list entry for the codec. Included by the codec and by the .cpp of
// a class whose `valid()` adds a rule spanning fields; never by a message header.
#pragma once

#include "message/wire_fields.h"

#include <atomic>
#include <concepts>
#include <memory>
#include <tuple>
#include <type_traits>

namespace tav::wire {

// The member pointer of a list entry, ruled or not.
template <class Entry>
constexpr auto member_of(Entry entry)
{
    if constexpr (is_ruled_field<Entry>::value)
        return entry.member;
    else
        return entry;
}

template <class T>
constexpr auto plain(const T& value)
{
    return value;
}

template <class T>
auto plain(const std::atomic<T>& value)
{
    return value.load();
}

template <class V>
bool holds(const V& value, field_rule::non_zero)
{
    if constexpr (requires { value.get(); })
        return value != nullptr;
    else
        return plain(value) != 0;
}

template <class V>
bool holds(const V& value, field_rule::size rule)
{
    return value.size() >= rule.min && value.size() <= rule.max;
}

template <class V>
bool holds(const V& value, field_rule::range rule)
{
    const auto v = plain(value);
    if constexpr (std::is_signed_v<decltype(v)>) {
        if (v < 0)
            return false;
    }
    return static_cast<std::uint64_t>(v) >= rule.min && static_cast<std::uint64_t>(v) <= rule.max;
}

template <class T, class Entry>
bool entry_holds(const T& object, Entry entry)
{
    if constexpr (is_ruled_field<Entry>::value)
        return holds(object.*entry.member, entry.rule);
    else
        return true;
}

// True when every rule of T's own list holds (the base's part is its base's `valid()`).
template <class T>
bool own_fields_valid(const T& object)
{
    constexpr auto list = T::wire();
    return std::apply([&](auto... entry) { return (entry_holds(object, entry) && ...); }, list.members);
}

} // namespace tav::wire
