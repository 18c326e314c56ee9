// The lock over the process's own key pairs: the server's Dilithium5, Ed25519 and Kyber-1024
// components and the server hash made from them. Code that reads them holds it shared for
// one synchronous step (building or answering a handshake); code that replaces them (start-up
// and the console's key generation) holds it exclusively, so no step ever sees half of an
// old pair beside half of a new one. One lock for the process: the pairs change only on the
// operator's command. Not recursive. Nothing throws but the standard lock errors.
#pragma once

#include <mutex>
#include <shared_mutex>

namespace tav {

std::shared_lock<std::shared_mutex> read_key_lock();
std::unique_lock<std::shared_mutex> write_key_lock();

} // namespace tav
