// Component lookups sit on every request's path: a device entity climbs to the root for the
// server-wide components. One hash probe per level is the budget.
#include "core/log_component.h"
#include "core/shared_entity.h"
#include "core/time_component.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tav;

void entity_get(benchmark::State& state)
{
    auto root = std::make_shared<shared_entity>();
    root->add<time_component>();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->get<time_component>());
}
BENCHMARK(entity_get);

void entity_find_from_grandchild(benchmark::State& state)
{
    auto root = std::make_shared<shared_entity>();
    root->add<log_component>();
    auto user = std::make_shared<shared_entity>(root);
    auto device = std::make_shared<shared_entity>(user);
    device->add<time_component>();
    for (auto _ : state)
        benchmark::DoNotOptimize(device->find<log_component>());
}
BENCHMARK(entity_find_from_grandchild);

} // namespace
