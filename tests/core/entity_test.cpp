/*
 * Pins how entities and components work together: keys hashed from type names at compile time, a
 * component's link back to its owner, lookups that stay in one table or climb to the parents, and
 * hooks that report table operations. The probe component and the recording entity log the calls
 * they get, so tests can compare whole sequences in order.
 */
#include "core/handshake_exception.h"
#include "core/shared_entity.h"
#include "core/time_component.h"

#include <gtest/gtest.h>

#include <vector>

namespace tav {

class command_component;
class probe_component : public component
{
public:
    using component::component;
    bool valid() const override { return ok; }
    void start() override { calls.push_back("start"); }
    void stop() override { calls.push_back("stop"); }
    bool ok = true;
    std::vector<std::string> calls;
};

namespace {

// Records the hook calls of the table.
class recording_entity : public shared_entity
{
public:
    using shared_entity::shared_entity;
    std::vector<std::string> hooks;
    // What the last on_set was handed as the replaced component; null when the key was free.
    component_ptr previous;

protected:
    void on_add(std::uint64_t, const component_ptr&) override { hooks.push_back("add"); }
    void on_remove(std::uint64_t, const component_ptr&) override { hooks.push_back("remove"); }
    void on_set(std::uint64_t, const component_ptr&, const component_ptr& prev) override
    {
        hooks.push_back("set");
        previous = prev;
    }
    void on_clear() override { hooks.push_back("clear"); }
};

TEST(type_key, is_fnv1a_of_qualified_name)
{
    static_assert(type_name<time_component> == "tav::time_component");
    // The literal values fix the keys: renaming the class or moving it to another namespace
    // changes its hash and stops the build here.
    static_assert(type_key<time_component> == 0x74bd2be5d53af065ull);
    static_assert(type_key<command_component> == 0xda9a4aa7269de2bdull);
    static_assert(fnv1a("") == fnv1a_offset_basis);
    static_assert(fnv1a("hash") == 0x2e3d9ecc741a7811ull);
    EXPECT_NE(type_key<probe_component>, type_key<time_component>);
}

TEST(component, owner_link)
{
    probe_component orphan;
    EXPECT_FALSE(orphan.get_entity());
    EXPECT_FALSE(orphan.has_entity());
    EXPECT_TRUE(orphan.is_entity(nullptr));

    std::shared_ptr<probe_component> child;
    {
        // The only strong reference to this root ends with the block, while child lives on. The
        // link back must not keep the owner alive, or the checks after the block would still find
        // it.
        auto root = std::make_shared<shared_entity>();
        child = root->add<probe_component>();
        EXPECT_TRUE(child->is_entity(root));
    }
    EXPECT_FALSE(child->get_entity());
    EXPECT_FALSE(child->has_entity());
    EXPECT_TRUE(child->valid());
}

TEST(component, restart_and_invalid)
{
    probe_component probe;
    probe.restart();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_FALSE(probe.invalid());
    probe.ok = false;
    EXPECT_TRUE(probe.invalid());
}

TEST(entity, find_climbs_to_root_get_does_not)
{
    auto root = std::make_shared<shared_entity>();
    auto time = root->add<time_component>();
    auto device = std::make_shared<shared_entity>(root);
    auto grandchild = std::make_shared<shared_entity>(device);

    EXPECT_EQ(device->find<time_component>(), time);
    EXPECT_EQ(grandchild->find<time_component>(), time);
    EXPECT_FALSE(device->get<time_component>());
    EXPECT_FALSE(device->has(type_key<time_component>));
    EXPECT_FALSE(device->find<probe_component>());

    // The topmost entity reports null, not itself; the grandchild below gets root, not its direct
    // parent.
    EXPECT_FALSE(root->get_root());
    EXPECT_EQ(device->get_root(), root);
    EXPECT_EQ(grandchild->get_root(), root);

    // Clearing empties the table and also cuts the link to the parent, so find no longer reaches
    // the component that root still holds.
    device->clear();
    EXPECT_TRUE(device->empty());
    EXPECT_FALSE(device->find<time_component>());
    EXPECT_FALSE(device->get_entity());
}

TEST(entity, require_takes_from_the_own_table_or_throws_naming_the_class)
{
    auto root = std::make_shared<shared_entity>();
    auto time = root->add<time_component>();
    auto device = std::make_shared<shared_entity>(root);
    EXPECT_EQ(entity::require<time_component>(root), time);

    // Both rows must throw alike: require does not climb as find does, and a null owner is
    // reported as a missing component.
    const struct {
        const char* name;
        std::shared_ptr<entity> owner;
    } missing[] = {{"only the parent has it", device}, {"no owner", nullptr}};
    for (const auto& row : missing) {
        SCOPED_TRACE(row.name);
        try {
            entity::require<time_component>(row.owner);
            ADD_FAILURE() << "no exception";
        } catch (const exception& e) {
            EXPECT_STREQ(e.what(), "Missing time_component");
        }
    }
    // The extra parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_THROW((entity::require<probe_component, handshake_exception>(root)), handshake_exception);
}

TEST(entity, table_operations_and_hooks)
{
    auto e = std::make_shared<recording_entity>();
    auto first = e->add<probe_component>();
    // The key is taken, so this returns a new component that is not stored; get still gives the
    // first.
    auto second = e->add<probe_component>();
    EXPECT_EQ(e->get<probe_component>(), first);
    EXPECT_NE(second, first);
    EXPECT_FALSE(e->add(type_key<probe_component>, second));

    auto replacement = std::make_shared<probe_component>(e);
    e->set(type_key<probe_component>, replacement);
    EXPECT_EQ(e->previous, first);
    e->set(type_key<time_component>, std::make_shared<time_component>(e));
    EXPECT_FALSE(e->previous);

    int visited = 0;
    e->for_each([&](const entity::component_ptr&) { ++visited; });
    EXPECT_EQ(visited, 2);
    EXPECT_THROW(e->for_each(nullptr), std::bad_function_call);

    EXPECT_TRUE(e->remove(type_key<probe_component>));
    EXPECT_FALSE(e->remove(type_key<probe_component>));
    e->clear();
    // Three adds are listed although only the first stored anything: on_add runs even when the key
    // is taken. The second remove found nothing and left no entry.
    EXPECT_EQ(e->hooks, (std::vector<std::string>{"add", "add", "add", "set", "set", "remove", "clear"}));
}

TEST(entity, ids_and_unshared_add)
{
    auto a = std::make_shared<shared_entity>();
    auto b = std::make_shared<shared_entity>();
    EXPECT_TRUE(a->has_id());
    EXPECT_NE(a->get_id(), b->get_id());

    shared_entity unshared;
    // No shared_ptr owns this entity, so no link to it can be made; the throw leaves the table
    // unchanged.
    EXPECT_THROW(unshared.add<probe_component>(), std::bad_weak_ptr);
    EXPECT_TRUE(unshared.empty());
}

} // namespace
} // namespace tav
