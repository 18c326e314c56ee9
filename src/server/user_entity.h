// One user known to the running server: a child of the owner entity holding, in this order,
// the user's devices (device_map_component), its Dilithium5 and Ed25519 verifiers, its
// Kyber-1024 encrypter, its row data and flags (user_component) and what its joins leave to
// write (join_write_component). Shared by all of the user's sessions; kept in the user map
// until the server stops. Filled by its maker and load before it is shared. Always held by a
// shared pointer.
#pragma once

#include "core/shared_entity.h"

#include <memory>

namespace tav {

class user_data;

class user_entity : public shared_entity
{
public:
    using shared_entity::shared_entity;

    // From the user's record: the Dilithium5, Ed25519 and Kyber keys, then the user component,
    // in that order. A key of the wrong length throws security_exception at its step, with
    // the earlier steps done and the later ones not.
    void load(const user_data& user);
};

// A new user entity under the parent (the owner entity) with its six empty components.
std::shared_ptr<user_entity> make_user_entity(const std::shared_ptr<entity>& parent);

} // namespace tav
