// The server itself as a client sees it: name, description, message of the day, icon and
// image, times, version and the algorithm codes of its configuration, and the asking
// user's muted state. Filled by the server row reader or read from a body by one thread,
// then shared read-only; `bits` is atomic. Never refused for its content.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

class server_data final : public record_codec<server_data>
{
public:
    static constexpr std::uint32_t bit_muted = 0x1;  // the asking user muted the server
    static constexpr std::uint32_t bit_secret = 0x2; // the server is secret

    std::string description;
    // Empty when there is no icon.
    std::string icon_hash;
    // Empty when there is no image.
    std::string image_hash;
    std::string motd;
    std::string name;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    // When the process set up its configuration.
    std::uint64_t started = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t icon_height = 0;
    std::uint32_t icon_size = 0;
    std::uint32_t icon_width = 0;
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    // major << 24 | minor << 16 | patch << 8.
    std::uint32_t version = 0;
    // Signature algorithm code (1: Ed25519).
    std::uint8_t dsa = 0;
    // Key agreement algorithm code (1: X25519).
    std::uint8_t kem = 0;

    // On the wire (never reorder): alphabetical up to version, then motd, dsa and kem.
    static constexpr auto wire()
    {
        return fields<server_data, data_object>(
            &server_data::bits, &server_data::created, &server_data::description, &server_data::icon_hash,
            &server_data::icon_height, &server_data::icon_size, &server_data::icon_width, &server_data::image_hash,
            &server_data::image_height, &server_data::image_size, &server_data::image_width,
            &server_data::modified, &server_data::name, &server_data::started, &server_data::version,
            &server_data::motd, &server_data::dsa, &server_data::kem);
    }


    void set_description(std::string_view text) { description.assign(text); }
    void set_icon_hash(std::string_view bytes) { icon_hash.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_motd(std::string_view text) { motd.assign(text); }
    void set_name(std::string_view text) { name.assign(text); }
};

// dsa and kem print as the byte itself, one character; hashes in base 58.
std::ostream& operator<<(std::ostream& out, const server_data& server);

} // namespace tav
