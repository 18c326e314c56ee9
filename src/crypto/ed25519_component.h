// The server's own Ed25519 key pair, held by the owner entity (see key_pair_component).
#pragma once

#include "crypto/ed25519_object.h"
#include "crypto/key_pair_component.h"

namespace tav {

class ed25519_component : public key_pair_component<ed25519_object>
{
public:
    using key_pair_component::key_pair_component;
};

} // namespace tav
