/*
 * Sets, clears and prints a packed version; assigning a bare number drops the old name, so it
 * never labels another version.
 */
#include "core/version.h"

#include <ostream>

namespace tav {

// Packs to 0x01020000 and prints as "1.2", because a patch of 0 is left out.
const version program_version(1, 2, 0);

version& version::operator=(std::uint32_t value)
{
    value_ = value;
    name_.clear();
    return *this;
}

void version::assign(std::uint32_t major, std::uint32_t minor, std::uint32_t patch, std::string name)
{
    clear();
    value_ = pack_version(major, minor, patch);
    name_ = std::move(name);
}

void version::clear()
{
    name_.clear();
    value_ = 0;
}

std::string version::to_string() const
{
    std::string text = std::to_string(major()) + "." + std::to_string(minor());
    if (has_patch())
        text += "." + std::to_string(patch());
    if (!name_.empty())
        text += " (" + name_ + ")";
    return text;
}

std::ostream& operator<<(std::ostream& out, const version& v)
{
    return out << v.to_string();
}

} // namespace tav
