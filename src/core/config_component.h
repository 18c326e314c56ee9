// The server's own settings: the command line's port and admin flag, the database backend
// in use, the moment the process started, and the server's stored identity (the config row).
// One per process, on the owner entity. Written on the main thread during start-up; after
// that the flag word is changed atomically and the other fields are only read, except by the
// server edit command. Nothing here throws.
#pragma once

#include "core/component.h"
#include "core/version.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

// Bits of config_component::flags.
namespace config_flags {
inline constexpr std::uint32_t admin = 1;
inline constexpr std::uint32_t secret = 8;
} // namespace config_flags

class config_component : public component
{
public:
    // Database backends; the same numbers as the database layer's sql_type.
    static constexpr std::uint32_t database_none = 0;
    static constexpr std::uint32_t database_maria = 1;
    static constexpr std::uint32_t database_sqlite = 2;

    // Takes the start time from the system clock.
    explicit config_component(const std::shared_ptr<entity>& owner = {});

    bool is_private() const { return (flags.load() & config_flags::secret) != 0; }
    bool is_public() const { return !is_private(); }
    void set_private(bool value);
    void set_public(bool value) { set_private(!value); }
    bool is_admin() const { return (flags.load() & config_flags::admin) != 0; }
    void set_admin(bool value);

    bool is_maria() const { return database == database_maria; }
    bool is_sqlite() const { return database == database_sqlite; }

    version get_version() const { return program_version; }

    std::string description;
    std::string hash;
    std::string icon_hash;
    std::string image_hash;
    std::string motd;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint64_t started = 0; // milliseconds since the Unix epoch
    std::atomic<std::uint32_t> flags{0};
    std::uint32_t database = database_none;
    std::uint32_t icon_height = 0;
    std::uint32_t icon_size = 0;
    std::uint32_t icon_width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint16_t port = 1337;
};

} // namespace tav
