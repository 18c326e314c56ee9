// One user's profile as clients see it: keys, hash, name, image and the user's roles.
// Travels alone (a pointer that may be null) and in lists. Filled by the table readers or
// read from a body by one thread, then shared read-only; `bits` is atomic.
#pragma once

#include "message/record_codec.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tav {

class role_data;

class user_data final : public record_codec<user_data>
{
public:
    static constexpr std::uint32_t bit_owner = 0x1;
    static constexpr std::uint32_t bit_muted = 0x2;
    static constexpr std::uint32_t bit_active = 0x4;

    // An entry may be null.
    std::vector<std::shared_ptr<role_data>> roles;
    std::string dilithium_public_key;
    std::string ed25519_public_key;
    std::string kyber_public_key;
    // The user's hash, raw bytes.
    std::string hash;
    // Empty when the user has no profile image.
    std::string image_hash;
    std::string name;
    std::uint64_t id = 0;
    std::uint64_t created = 0;
    // Read marker: id of the last text read.
    std::uint64_t last_read_id = 0;
    std::uint64_t modified = 0;
    std::atomic<std::uint32_t> bits{0};
    std::uint32_t image_height = 0;
    std::uint32_t image_size = 0;
    std::uint32_t image_width = 0;
    std::uint32_t unread = 0;
    std::uint8_t avatar = 0;

    // On the wire (never reorder): id, bits, then alphabetical, with avatar last.
    static constexpr auto wire()
    {
        return fields<user_data, data_object>(
            non_zero(&user_data::id), &user_data::bits, &user_data::created, not_empty(&user_data::dilithium_public_key),
            not_empty(&user_data::ed25519_public_key), not_empty(&user_data::hash), &user_data::image_hash, &user_data::image_height,
            &user_data::image_size, &user_data::image_width, &user_data::kyber_public_key,
            &user_data::last_read_id, &user_data::modified, &user_data::name, &user_data::roles,
            &user_data::unread, &user_data::avatar);
    }

    user_data();
    ~user_data() override;


    void set_dilithium_public_key(std::string_view bytes) { dilithium_public_key.assign(bytes); }
    void set_ed25519_public_key(std::string_view bytes) { ed25519_public_key.assign(bytes); }
    void set_kyber_public_key(std::string_view bytes) { kyber_public_key.assign(bytes); }
    void set_hash(std::string_view bytes) { hash.assign(bytes); }
    void set_image_hash(std::string_view bytes) { image_hash.assign(bytes); }
    void set_name(std::string_view bytes) { name.assign(bytes); }
    void add_role(const std::shared_ptr<role_data>& role) { roles.push_back(role); }
    void add_role(std::shared_ptr<role_data>&& role) { roles.push_back(std::move(role)); }
};

// Keys in hex, hashes in base 58, roles as their count.
std::ostream& operator<<(std::ostream& out, const user_data& user);

} // namespace tav
