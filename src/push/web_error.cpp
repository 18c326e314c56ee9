/*
 * Gives each web client an error category with a fixed name and makes codes from the enums; value
 * 1 reads as "exception", other values as empty text.
 */
#include "push/web_error.h"

#include <string>

namespace tav {
namespace {

class web_category final : public boost::system::error_category
{
public:
    explicit web_category(const char* name) : name_(name) {}
    const char* name() const noexcept override { return name_; }
    std::string message(int value) const override { return value == 1 ? "exception" : std::string(); }

private:
    const char* name_;
};

} // namespace

const boost::system::error_category& http_error_category()
{
    // A local static is built on first use, so the sockets' namespace-scope constants can ask for
    // it during static initialisation, whatever the order of the source files.
    static const web_category category("http");
    return category;
}

const boost::system::error_category& https_error_category()
{
    static const web_category category("https");
    return category;
}

boost::system::error_code make_error_code(http_error e)
{
    return {static_cast<int>(e), http_error_category()};
}

boost::system::error_code make_error_code(https_error e)
{
    return {static_cast<int>(e), https_error_category()};
}

} // namespace tav
