// Helpers shared by the Kyber-1024 key classes; not for use elsewhere.
#pragma once

#include <string>
#include <string_view>

namespace tav::kyber_util {

// The 32-byte shared secret, with ciphertext resized to and filled with the 1568-byte
// ciphertext; empty, and ciphertext untouched, when public_key is empty.
std::string encapsulate(std::string_view public_key, std::string& ciphertext);

// data sealed with AES-256-GCM under the secret itself as the key: IV | ciphertext | tag.
// Empty for an empty secret or when the cipher gives nothing (empty data). The secret is
// wiped when the cipher is destroyed.
std::string seal(std::string&& secret, std::string_view data);

} // namespace tav::kyber_util
