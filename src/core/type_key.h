// Type keys: every component class is stored in an entity under the 64-bit FNV-1a hash of
// its qualified name ("tav::" + class name). The names are taken from the compiler at build
// time, so a key can never drift from its class; renaming a class changes its key.
#pragma once

#include <cstdint>
#include <string_view>

namespace tav {

inline constexpr std::uint64_t fnv1a_offset_basis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv1a_prime = 0x100000001b3ull;

// Each character is taken as a signed byte widened to 64 bits: the run-time form that keys
// database columns, identical to the textbook hash for ASCII names.
constexpr std::uint64_t fnv1a(std::string_view text) noexcept
{
    std::uint64_t hash = fnv1a_offset_basis;
    for (char c : text) {
        hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
        hash *= fnv1a_prime;
    }
    return hash;
}

namespace detail {

template <typename T>
constexpr std::string_view qualified_name() noexcept
{
    // GCC: "... qualified_name() [with T = tav::x; std::string_view = ...]"
    // Clang: "... qualified_name() [T = tav::x]"
    std::string_view pretty = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "T = ";
    auto begin = pretty.find(marker) + marker.size();
    auto end = pretty.find_first_of(";]", begin);
    return pretty.substr(begin, end - begin);
}

} // namespace detail

template <typename T>
inline constexpr std::string_view type_name = detail::qualified_name<T>();

template <typename T>
inline constexpr std::uint64_t type_key = fnv1a(type_name<T>);

} // namespace tav
