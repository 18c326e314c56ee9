// The error category of socket_error codes. One instance per process, made on first use.
// Its message is the code's number, not its text: log lines print socket errors as numbers.
// A Boost.System category, as every asynchronous callback carries Boost.System codes; it
// converts to a standard category where one is wanted.
#pragma once

#include <string>

#include <boost/system/error_category.hpp>

namespace tav {

class socket_error_category : public boost::system::error_category
{
public:
    socket_error_category() noexcept;

    const char* name() const noexcept override;
    // The value in decimal ("15" for Invalid Size).
    std::string message(int value) const override;

    static const socket_error_category& instance() noexcept;
};

} // namespace tav
