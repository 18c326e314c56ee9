// An exception that carries a response status byte, so that the log can pick the level
// that status deserves.
#pragma once

#include "core/exception.h"

#include <cstdint>

namespace tav {

class status_exception : public exception
{
public:
    status_exception(std::string message, std::uint8_t status) : exception(std::move(message)), status_(status) {}

    std::uint8_t status() const { return status_; }

private:
    std::uint8_t status_;
};

} // namespace tav
