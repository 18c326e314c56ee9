#include "core/log_level.h"

#include <array>
#include <ostream>

namespace tav {

std::string_view log_level_text(log_level level)
{
    static constexpr std::array<std::string_view, 9> names = {
        "none", "reserved", "verbose", "debug", "info", "warning", "error", "fatal", "audit"};
    auto index = static_cast<std::uint32_t>(level);
    return index < names.size() ? names[index] : std::string_view{};
}

std::ostream& log_level_name(std::ostream& out, log_level level)
{
    return out << log_level_text(level);
}

log_level log_level_for_status(std::uint8_t status)
{
    switch (status) {
    case 3:  // Invalid Access
    case 5:  // Invalid Key
    case 7:  // Invalid Limit
    case 11: // Invalid Session
    case 12: // Invalid Signature
    case 15: // Invalid Timestamp
        return log_level::audit;
    case 0:  // None
    case 4:  // Invalid Hash
    case 8:  // Invalid Object
    case 13: // Invalid File
    case 16: // Invalid Version
        return log_level::warning;
    default:
        return log_level::error;
    }
}

} // namespace tav
