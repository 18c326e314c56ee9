// The built-in root certificates, one PEM block each, made at build time from the system's
// CA bundle (nothing of it is kept in the sources). Empty when the build found no bundle.
#pragma once

#include <span>
#include <string_view>

namespace tav {

std::span<const std::string_view> root_certificates();

} // namespace tav
