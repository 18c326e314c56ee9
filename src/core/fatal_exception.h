// A failure after which the server can no longer serve, such as a console restart that stopped
// it and could not start it again. Whoever catches it ends the process with a status other
// than 0, so that a service manager sees a failure rather than an operator's stop.
#pragma once

#include "core/exception.h"

namespace tav {

class fatal_exception : public exception
{
public:
    using exception::exception;
};

} // namespace tav
