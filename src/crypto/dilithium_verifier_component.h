// A user's Dilithium5 public key, held by the user entity. Shutdown and clear both drop it.
#pragma once

#include "core/component.h"
#include "crypto/dilithium_verifier.h"

namespace tav {

class dilithium_verifier_component : public dilithium_verifier, public component
{
public:
    explicit dilithium_verifier_component(const std::shared_ptr<entity>& owner) : component(owner) {}

    void shutdown() override { dilithium_verifier::clear(); }
    void clear() override { dilithium_verifier::clear(); }
    bool invalid() const override { return dilithium_verifier::invalid(); }
    bool valid() const override { return dilithium_verifier::valid(); }
};

} // namespace tav
