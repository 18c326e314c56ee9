// The server's own Ed25519 key pair, held by the owner entity. Created empty: the config
// component loads the stored pair or generates a new one; init generates, shutdown and
// clear wipe it.
#pragma once

#include "core/component.h"
#include "crypto/ed25519_object.h"

namespace tav {

class ed25519_component : public ed25519_object, public component
{
public:
    explicit ed25519_component(const std::shared_ptr<entity>& owner) : ed25519_object(false), component(owner) {}

    void init() override { generate(); }
    void shutdown() override { ed25519_object::clear(); }
    void clear() override { ed25519_object::clear(); }
    bool invalid() const override { return ed25519_object::invalid(); }
    bool valid() const override { return ed25519_object::valid(); }
};

} // namespace tav
