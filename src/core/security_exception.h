// Raised by the key classes for a key of the wrong size or an invalid key object; its text
// names the algorithm and the key, never the key's bytes.
#pragma once

#include <stdexcept>

namespace tav {

class security_exception : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tav
