// The server's own Dilithium5 key pair, held by the owner entity. Created empty: the config
// component loads the stored pair or generates a new one; init generates, shutdown and
// clear wipe it.
#pragma once

#include "core/component.h"
#include "crypto/dilithium_object.h"

namespace tav {

class dilithium_component : public dilithium_object, public component
{
public:
    explicit dilithium_component(const std::shared_ptr<entity>& owner) : dilithium_object(false), component(owner) {}

    void init() override { generate(); }
    void shutdown() override { dilithium_object::clear(); }
    void clear() override { dilithium_object::clear(); }
    bool invalid() const override { return dilithium_object::invalid(); }
    bool valid() const override { return dilithium_object::valid(); }
};

} // namespace tav
