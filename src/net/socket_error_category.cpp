#include "net/socket_error_category.h"

namespace tav {

// A fixed id keeps comparisons right even if the category were instantiated twice.
socket_error_category::socket_error_category() noexcept : boost::system::error_category(0x7461767365727230ull)
{
}

const char* socket_error_category::name() const noexcept
{
    return "socket_error";
}

std::string socket_error_category::message(int value) const
{
    return std::to_string(value);
}

const socket_error_category& socket_error_category::instance() noexcept
{
    static const socket_error_category category;
    return category;
}

} // namespace tav
