// Base of everything the server keeps at run time. A component holds a weak reference to
// the entity it was made for (never keeping it alive) and a fixed set of lifecycle hooks
// that do nothing by default. Components live behind shared pointers. No lock: derived
// classes bring their own. Nothing here throws.
#pragma once

#include <memory>

namespace tav {

class entity;

class component
{
public:
    explicit component(const std::shared_ptr<entity>& owner = {}) : owner_(owner) {}
    virtual ~component() = default;

    component(const component&) = delete;
    component& operator=(const component&) = delete;

    virtual void init() {}
    virtual void shutdown() {}
    virtual void update() {}
    virtual void clear() {}
    virtual void restart();
    virtual void start() {}
    virtual void stop() {}
    virtual bool invalid() const { return !valid(); }
    virtual bool valid() const { return true; }

    std::shared_ptr<entity> get_entity() const { return owner_.lock(); }
    bool has_entity() const { return !owner_.expired(); }
    void set_entity(const std::shared_ptr<entity>& owner) { owner_ = owner; }
    bool is_entity(const std::shared_ptr<entity>& other) const { return owner_.lock() == other; }

protected:
    // For entities: clearing an entity cuts its link to the parent.
    void reset_entity() { owner_.reset(); }

private:
    std::weak_ptr<entity> owner_;
};

} // namespace tav
