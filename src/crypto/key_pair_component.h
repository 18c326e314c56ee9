// The body shared by the server's own key pair components (Dilithium5, Ed25519, Kyber-1024),
// each held by the owner entity. Created empty: the config component loads the stored pair
// or generates a new one; init generates, shutdown and clear wipe it. Each algorithm keeps a
// class of its own deriving from this, since an entity stores a component under its class's
// name.
#pragma once

#include "core/component.h"

#include <memory>

namespace tav {

template <class Pair>
class key_pair_component : public Pair, public component
{
public:
    explicit key_pair_component(const std::shared_ptr<entity>& owner) : Pair(false), component(owner) {}

    void init() override { Pair::generate(); }
    void shutdown() override { Pair::clear(); }
    void clear() override { Pair::clear(); }
    bool invalid() const override { return Pair::invalid(); }
    bool valid() const override { return Pair::valid(); }
};

} // namespace tav
