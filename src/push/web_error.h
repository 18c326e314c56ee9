// The web clients' own error codes: what a completion handler reports when it caught an
// exception (the callback's own included). Each client has its category, declared the
// Boost.System way so the codes compare with their enum values.
#pragma once

#include <boost/system/error_code.hpp>

#include <type_traits>

namespace tav {

// On the error-code interface of the clients: never renumber.
enum class http_error
{
    exception = 1,
};

enum class https_error
{
    exception = 1,
};

const boost::system::error_category& http_error_category();
const boost::system::error_category& https_error_category();

boost::system::error_code make_error_code(http_error e);
boost::system::error_code make_error_code(https_error e);

} // namespace tav

namespace boost::system {
template <>
struct is_error_code_enum<tav::http_error> : std::true_type
{
};
template <>
struct is_error_code_enum<tav::https_error> : std::true_type
{
};
} // namespace boost::system
