// A user's Kyber-1024 public key, held by the user entity. The component lifecycle leaves
// the key alone: as a component it is always valid and clear does nothing; the key's own
// interface (kyber_encrypter) still reports and clears it. Say which one you mean.
#pragma once

#include "core/component.h"
#include "crypto/kyber_encrypter.h"

namespace tav {

class kyber_encrypter_component : public kyber_encrypter, public component
{
public:
    explicit kyber_encrypter_component(const std::shared_ptr<entity>& owner) : component(owner) {}
};

} // namespace tav
