// The system's own error type: a standard exception whose message is an owned text that
// may be changed after construction; `what` always reflects the current message.
#pragma once

#include <exception>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class exception : public std::exception
{
public:
    exception() = default;
    explicit exception(std::string message) : message_(std::move(message)) {}
    // Throws std::logic_error for a null view of non-zero length.
    explicit exception(std::string_view message);
    explicit exception(const char* message) : exception(std::string_view(message)) {}

    const char* what() const noexcept override { return message_.c_str(); }
    virtual void clear() { message_.clear(); }
    virtual bool empty() const { return message_.empty(); }

    const std::string& get() const { return message_; }
    void set(std::string_view message) { message_.assign(message); }
    explicit operator bool() const { return !message_.empty(); }

private:
    std::string message_;
};

// Writes the message and one line break, without flushing.
std::ostream& operator<<(std::ostream& out, const exception& e);

} // namespace tav
