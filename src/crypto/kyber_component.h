// The server's own Kyber-1024 key pair, held by the owner entity. Created empty: the config
// component loads the stored pair or generates a new one; init generates, shutdown and
// clear wipe it.
#pragma once

#include "core/component.h"
#include "crypto/kyber_object.h"

namespace tav {

class kyber_component : public kyber_object, public component
{
public:
    explicit kyber_component(const std::shared_ptr<entity>& owner) : kyber_object(false), component(owner) {}

    void init() override { generate(); }
    void shutdown() override { kyber_object::clear(); }
    void clear() override { kyber_object::clear(); }
    bool invalid() const override { return kyber_object::invalid(); }
    bool valid() const override { return kyber_object::valid(); }
};

} // namespace tav
