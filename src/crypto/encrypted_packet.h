// One sealed datagram for a client: IV | ciphertext | tag under the given key, with nothing in
// front (no session id, no length) and no additional data. Used for UDP replies (session key),
// notifications (device key) and relayed voice (room voice key). Any thread; the key's own
// lock orders it with key changes.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tav {

class aes_gcm;

// A new packet, or null when nothing was sealed (no key, or no bytes). A key of a length
// AES does not take throws, as sealing does.
std::shared_ptr<std::string> make_encrypted_packet(aes_gcm& key, const void* data, std::size_t size);

} // namespace tav
