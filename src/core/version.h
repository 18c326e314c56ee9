// A version packed into one word: major in bits 24-31, minor 16-23, patch 8-15, build 0-7
// (always 0 here). The packed value is sent to clients: keep the layout. Compared by value
// only; the name takes no part.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

namespace tav {

constexpr std::uint32_t pack_version(std::uint32_t major, std::uint32_t minor = 0, std::uint32_t patch = 0)
{
    // Not masked: a component above 255 spills into the next byte, as stored values expect.
    return (major << 24) | (minor << 16) | (patch << 8);
}
constexpr std::uint32_t version_major(std::uint32_t value) { return (value >> 24) & 0xff; }
constexpr std::uint32_t version_minor(std::uint32_t value) { return (value >> 16) & 0xff; }
constexpr std::uint32_t version_patch(std::uint32_t value) { return (value >> 8) & 0xff; }
constexpr std::uint32_t version_build(std::uint32_t value) { return value & 0xff; }

class version
{
public:
    version() = default;
    explicit version(std::uint32_t value) : value_(value) {}
    version(std::uint32_t major, std::uint32_t minor, std::uint32_t patch = 0, std::string name = {})
        : name_(std::move(name)), value_(pack_version(major, minor, patch))
    {
    }
    virtual ~version() = default;
    version(const version&) = default;
    version& operator=(const version&) = default;

    version& operator=(std::uint32_t value);
    void assign(std::uint32_t major, std::uint32_t minor, std::uint32_t patch = 0, std::string name = {});
    virtual void clear();

    std::uint32_t get() const { return value_; }
    std::uint32_t major() const { return version_major(value_); }
    std::uint32_t minor() const { return version_minor(value_); }
    std::uint32_t patch() const { return version_patch(value_); }
    std::uint32_t build() const { return version_build(value_); }
    const std::string& name() const { return name_; }

    void set_major(std::uint32_t n) { value_ = (value_ & 0x00ffffffu) | (n << 24); }
    void set_minor(std::uint32_t n) { value_ = (value_ & 0xff00ffffu) | ((n & 0xff) << 16); }
    void set_patch(std::uint32_t n) { value_ = (value_ & 0xffff00ffu) | ((n & 0xff) << 8); }
    void set_build(std::uint32_t n) { value_ = (value_ & 0xffffff00u) | (n & 0xff); }
    void set_name(std::string name) { name_ = std::move(name); }

    bool empty() const { return value_ == 0; }
    bool has_major() const { return value_ > 0xffffffu; }
    bool has_minor() const { return minor() != 0; }
    bool has_patch() const { return patch() != 0; }
    bool has_build() const { return build() != 0; }

    // "major.minor", ".patch" when not 0, " (name)" when named; never the build.
    std::string to_string() const;

    friend bool operator==(const version& a, const version& b) { return a.value_ == b.value_; }
    friend bool operator==(const version& a, std::uint32_t b) { return a.value_ == b; }

private:
    std::string name_;
    std::uint32_t value_ = 0;
};

std::ostream& operator<<(std::ostream& out, const version& v);

// The program's own version.
extern const version program_version;

} // namespace tav
