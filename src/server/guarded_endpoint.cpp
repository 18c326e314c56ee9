#include "server/guarded_endpoint.h"

namespace tav {

guarded_endpoint::endpoint_type guarded_endpoint::get() const
{
    std::lock_guard lock(mutex_);
    return value_;
}

void guarded_endpoint::set(const endpoint_type& value)
{
    std::lock_guard lock(mutex_);
    value_ = value;
}

bool guarded_endpoint::update(const endpoint_type& sender)
{
    std::lock_guard lock(mutex_);
    // The address comparison covers the family and, for IPv6, the scope id.
    if (value_ == sender)
        return false;
    value_ = sender;
    return true;
}

bool guarded_endpoint::reset()
{
    return update(endpoint_type());
}

std::uint16_t guarded_endpoint::port() const
{
    std::lock_guard lock(mutex_);
    return value_.port();
}

} // namespace tav
