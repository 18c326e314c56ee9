/*
 * Encrypts a buffer into a newly allocated shared string, answering null when encryption returns 0
 * or leaves the output empty.
 */
#include "crypto/encrypted_packet.h"

#include "crypto/aes_gcm.h"

namespace tav {

std::shared_ptr<std::string> make_encrypted_packet(aes_gcm& key, const void* data, std::size_t size)
{
    auto packet = std::make_shared<std::string>();
    if (key.encrypt(data, size, *packet) == 0 || packet->empty())
        return nullptr;
    return packet;
}

} // namespace tav
