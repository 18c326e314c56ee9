// A device's AES-256-GCM session key, held by the device entity and filled when the device
// joins. Clear wipes the key through either interface; as a component it stays valid even
// while empty (the cipher's own valid tells whether a key is set).
#pragma once

#include "core/component.h"
#include "crypto/aes_gcm.h"

namespace tav {

class aes_gcm_component : public aes_gcm, public component
{
public:
    explicit aes_gcm_component(const std::shared_ptr<entity>& owner) : component(owner) {}

    void clear() override { aes_gcm::clear(); }
};

} // namespace tav
