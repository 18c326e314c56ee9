/*
 * Builds a user entity and fills it from a record in two steps: make_user_entity adds the
 * components empty, then load sets the three public keys and the row data.
 */
#include "server/user_entity.h"

#include "crypto/dilithium_verifier_component.h"
#include "crypto/ed25519_verifier_component.h"
#include "crypto/kyber_encrypter_component.h"
#include "message/user/user_data.h"
#include "server/device_map_component.h"
#include "server/join_write_component.h"
#include "server/user_component.h"

namespace tav {

// Each get is dereferenced unchecked, so the entity must already hold these four components, as
// one from make_user_entity does.
void user_entity::load(const user_data& user)
{
    get<dilithium_verifier_component>()->set_public_key(user.dilithium_public_key);
    get<ed25519_verifier_component>()->set_public_key(user.ed25519_public_key);
    get<kyber_encrypter_component>()->set_public_key(user.kyber_public_key);
    get<user_component>()->load(user);
}

std::shared_ptr<user_entity> make_user_entity(const std::shared_ptr<entity>& parent)
{
    auto user = std::make_shared<user_entity>(parent);
    user->add<device_map_component>();
    user->add<dilithium_verifier_component>();
    user->add<ed25519_verifier_component>();
    user->add<kyber_encrypter_component>();
    user->add<user_component>();
    user->add<join_write_component>();
    return user;
}

} // namespace tav
