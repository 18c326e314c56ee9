// A room's voice key: the AES-256-GCM key with which the server seals the voice it relays to
// the room's participants, and when it was made. init makes a new key, shutdown wipes it;
// both are called with the room's voice session map write-locked, which orders them with
// joins and leaves. Relays seal with `key` directly (the key has its own lock).
#pragma once

#include "core/component.h"
#include "crypto/aes_gcm.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tav {

// Unlike a session key, a room's voice key is meant to leave the server: every participant
// gets its bytes at its join.
class room_voice_key : public aes_gcm
{
public:
    // A copy of the key's bytes, under the key's read lock; empty when there is none.
    std::string bytes() const;
};

class room_voip_component : public component
{
public:
    static constexpr std::size_t key_bytes = 32;

    // No key, key_created 0.
    using component::component;

    // A new random key of 32 bytes, replacing any, made now.
    void init() override;
    // Wipes the key; key_created back to 0.
    void shutdown() override;

    room_voice_key key;
    std::atomic<std::uint64_t> key_created{0}; // milliseconds since the Unix epoch; 0 = no key
};

} // namespace tav
