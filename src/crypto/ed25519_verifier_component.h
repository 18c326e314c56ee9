// A user's Ed25519 public key, held by the user entity. Clear drops it; shutdown keeps it.
// Destroyed through the component base, whose destructor is virtual.
#pragma once

#include "core/component.h"
#include "crypto/ed25519_verifier.h"

namespace tav {

class ed25519_verifier_component : public ed25519_verifier, public component
{
public:
    explicit ed25519_verifier_component(const std::shared_ptr<entity>& owner) : component(owner) {}
    ~ed25519_verifier_component() override = default;

    void clear() override { ed25519_verifier::clear(); }
    bool invalid() const override { return ed25519_verifier::invalid(); }
    bool valid() const override { return ed25519_verifier::valid(); }
};

} // namespace tav
