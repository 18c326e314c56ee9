// Log levels. Each level writes to its own file, named after the level: the values and the
// names are what operators grep for and must not change.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace tav {

enum class log_level : std::uint32_t
{
    none = 0,
    reserved = 1,
    verbose = 2,
    debug = 3,
    info = 4,
    warning = 5,
    error = 6,
    fatal = 7,
    audit = 8,
};

// The level's name; empty for a value above audit.
std::string_view log_level_text(log_level level);
// Writes the level's name; nothing for a value above audit.
std::ostream& log_level_name(std::ostream& out, log_level level);
// The level at which a response status byte is logged: refused access and forged input are
// audited, client mistakes warned, everything else an error.
log_level log_level_for_status(std::uint8_t status);

} // namespace tav
