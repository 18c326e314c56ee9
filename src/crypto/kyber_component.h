// The server's own Kyber-1024 key pair, held by the owner entity (see key_pair_component).
#pragma once

#include "crypto/key_pair_component.h"
#include "crypto/kyber_object.h"

namespace tav {

class kyber_component : public key_pair_component<kyber_object>
{
public:
    using key_pair_component::key_pair_component;
};

} // namespace tav
