// The server's own Dilithium5 key pair, held by the owner entity (see key_pair_component).
#pragma once

#include "crypto/dilithium_object.h"
#include "crypto/key_pair_component.h"

namespace tav {

class dilithium_component : public key_pair_component<dilithium_object>
{
public:
    using key_pair_component::key_pair_component;
};

} // namespace tav
