// The server's own settings: the command line's port and admin flag, the database backend
// in use, the moment the process started, and the server's stored identity (the config row
// with the three server key pairs, which the owner's key components hold). One per process,
// on the owner entity. init runs on the main thread during start-up, before any worker.
// Afterwards the texts and hashes are read and written through their accessors under the
// component's lock, the numbers the server edit command changes are atomic, and the key
// components are read by handshakes under the key lock (crypto/key_lock.h) while
// generate_keys swaps in new pairs.
// init and generate_keys throw (sql_exception, security_exception, std::runtime_error).
#pragma once

#include "core/component.h"
#include "core/version.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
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

    // Reads the config row on a leased connection and brings the owner's Dilithium5,
    // Ed25519 and Kyber-1024 components into agreement with it: a stored pair is loaded, a
    // missing one (either half empty) generated, and when any was generated all six keys
    // and "modified" are written back. Then derives the server hash. Throws
    // std::runtime_error "Invalid config table" without a row, security_exception for a
    // stored key of the wrong size, tav::exception when a key component is missing, and
    // sql_exception from the database.
    void init() override;

    // The console's "Generate Keys": three new pairs, written to the row first and then
    // swapped into the key components together with the new hash, so that a failed write
    // leaves the running keys and the row as they were. Throws as init.
    void generate_keys();

    // The key lock, shared: held by whoever uses the server's key components and hash in one
    // step; init and generate_keys take it exclusively while they replace the keys.
    std::shared_lock<std::shared_mutex> read_keys() const;

    bool is_private() const { return (flags.load() & config_flags::secret) != 0; }
    bool is_public() const { return !is_private(); }
    void set_private(bool value);
    void set_public(bool value) { set_private(!value); }
    bool is_admin() const { return (flags.load() & config_flags::admin) != 0; }
    void set_admin(bool value);

    bool is_maria() const { return database == database_maria; }
    bool is_sqlite() const { return database == database_sqlite; }

    version get_version() const { return program_version; }

    // Base-58 texts of the hashes; empty when the hash is empty.
    std::string get_hash() const;
    std::string get_icon_hash() const;
    std::string get_image_hash() const;

    // Copies taken under the lock; the hashes as raw bytes.
    std::string get_hash_bytes() const;
    std::string get_icon_hash_bytes() const;
    std::string get_image_hash_bytes() const;
    std::string get_description() const;
    std::string get_motd() const;
    // Empty means that screens show the product name.
    std::string get_name() const;

    void set_icon_hash(std::string bytes);
    void set_image_hash(std::string bytes);
    void set_description(std::string text);
    void set_motd(std::string text);
    void set_name(std::string text);

    // Fixed during start-up, on the main thread, and only read afterwards.
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    std::uint64_t started = 0; // milliseconds since the Unix epoch
    std::uint32_t database = database_none;
    std::uint16_t port = 1337;

    // Changed by the server edit command while others read them.
    std::atomic<std::uint64_t> modified{0};
    std::atomic<std::uint32_t> flags{0};
    std::atomic<std::uint32_t> icon_height{0};
    std::atomic<std::uint32_t> icon_size{0};
    std::atomic<std::uint32_t> icon_width{0};
    std::atomic<std::uint32_t> image_height{0};
    std::atomic<std::uint32_t> image_size{0};
    std::atomic<std::uint32_t> image_width{0};

private:
    std::string read(const std::string& field) const;
    void write(std::string& field, std::string value);

    mutable std::shared_mutex fields_mutex_;
    std::string description_;
    std::string hash_;
    std::string icon_hash_;
    std::string image_hash_;
    std::string motd_;
    std::string name_;
};

} // namespace tav
