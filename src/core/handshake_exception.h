// The handshake's error type.
#pragma once

#include "core/exception.h"

namespace tav {

class handshake_exception : public exception
{
public:
    using exception::exception;
};

} // namespace tav
