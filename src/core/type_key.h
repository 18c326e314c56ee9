// Type keys: every component class is stored in an entity under the 64-bit FNV-1a hash of
// its qualified name ("tav::" + class name). The names are taken from the compiler at build
// time, so a key can never drift from its class; renaming a class changes its key.
#pragma once

#include <array>
#include <cstddef>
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

// The name without its namespaces, kept with a terminating null for C interfaces.
template <typename T>
struct class_name_text
{
    static constexpr std::string_view qualified = qualified_name<T>();
    static constexpr std::string_view view = qualified.substr(qualified.rfind("::") + 2);
    static constexpr auto text = [] {
        std::array<char, view.size() + 1> out{};
        for (std::size_t i = 0; i < view.size(); ++i)
            out[i] = view[i];
        return out;
    }();
};

} // namespace detail

template <typename T>
inline constexpr std::string_view type_name = detail::qualified_name<T>();

// The class's own name, "room_add_text_command" for tav::room_add_text_command: what a log
// line names a class by. Not for class templates, whose arguments hold "::" too.
template <typename T>
inline constexpr const char* class_name = detail::class_name_text<T>::text.data();

template <typename T>
inline constexpr std::uint64_t type_key = fnv1a(type_name<T>);

} // namespace tav
