// The wire layout of every routed message class, pinned: one row per class, naming the class
// and the fingerprint of the body it packs with every field filled (field_filler.h). A row
// is the second, independent statement of a class's field order: a list whose fields are
// swapped, added, dropped or retyped changes the fingerprint and fails the layout test, which
// prints the body to check against the design before the row is updated. Each area keeps
// its rows in tests/message/<area>/<area>_layouts.cpp.
#pragma once

#include "field_filler.h"
#include "message/data.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tav::test {

struct wire_layout
{
    std::uint16_t area;
    std::uint16_t kind;
    std::uint16_t type;
    const char* fingerprint;
    std::shared_ptr<data> (*make_filled)();
};

template <class T>
wire_layout layout(const char* fingerprint)
{
    return {code(T::message_area), code(T::message_kind), code(T::message_type), fingerprint,
            []() -> std::shared_ptr<data> { return filled<T>(); }};
}

// FNV-1a of the bytes, as 16 hex digits.
std::string fingerprint(std::string_view bytes);

std::span<const wire_layout> server_layouts();
std::span<const wire_layout> room_layouts();
std::span<const wire_layout> quantum_layouts();
std::span<const wire_layout> user_layouts();
std::span<const wire_layout> channel_layouts();
std::span<const wire_layout> note_layouts();
std::span<const wire_layout> fcm_layouts();

} // namespace tav::test
