/*
 * Prints a variant in readable form, with the format chosen at compile time for each alternative.
 */
#include "db/sql_variant.h"

#include <ostream>

namespace tav {

std::ostream& operator<<(std::ostream& out, const sql_variant& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The text branch asks the outer value for the blob flag, as the visited alternative
            // doesn't carry it: "ab" marked as a blob prints as "ab (1)".
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                out << "nullptr";
            else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>)
                out << v << " (" << (value.blob() ? '1' : '0') << ')';
            else if constexpr (std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::uint8_t>)
                out << static_cast<char>(v);
            else if constexpr (std::is_same_v<T, float>)
                out << static_cast<double>(v);
            else
                out << v;
        },
        value.value());
    return out;
}

} // namespace tav
