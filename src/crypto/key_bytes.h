// Storing and wiping the byte-string keys of the key classes: a key is stored only when it has
// its algorithm's exact size, and its bytes are zeroed before it is emptied.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

namespace tav {

// Overwrites every byte with zero (in a way the compiler keeps), then empties the string.
void wipe_key(std::string& key);

// Takes over key when it has exactly size bytes (key is left empty); otherwise throws
// security_exception with error and leaves target as it was.
void store_key(std::string& target, std::string&& key, std::size_t size, const char* error);
// Copies size bytes from data when size equals expected and data is not null; otherwise as
// above.
void store_key(std::string& target, const void* data, std::size_t size, std::size_t expected, const char* error);

// The lines of the key printers: "label: ", then the key, then a line feed. A private key
// shows only its length ("4864 bytes"): a secret never reaches a log or a screen. A public
// key shows in lower-case hexadecimal. An empty key shows nothing after the label.
void print_private_key(std::ostream& out, std::string_view label, std::string_view key);
void print_public_key(std::ostream& out, std::string_view label, std::string_view key);

} // namespace tav
