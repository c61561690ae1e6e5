// The object model's hot paths: finding an object by instance ID, the class
// derivation test behind every engine cast, and following references.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

// A scene-sized population of live objects, made once.
const std::vector<Object*>& LiveObjects()
{
    static std::vector<Object*>* s_Objects = nullptr;
    if (s_Objects == nullptr)
    {
        RegisterAllClasses();
        BuildClassRegistry();
        s_Objects = new std::vector<Object*>();
        for (int i = 0; i < 10000; ++i)
        {
            int classID = i % 8 == 0 ? ClassID(DelayedCallManager) : ClassID(EditorExtension);
            s_Objects->push_back(Object::Produce(classID, 0, nullptr, CreateNormal));
        }
    }
    return *s_Objects;
}

std::vector<int> LiveInstanceIDs()
{
    std::vector<int> ids;
    for (Object* object : LiveObjects())
        ids.push_back(object->GetInstanceID());
    return ids;
}

void BM_IDToPointer(benchmark::State& state)
{
    std::vector<int> ids = LiveInstanceIDs();
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Object::IDToPointer(ids[next]));
        next = next + 1 == ids.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_IDToPointer);

void BM_IsDerivedFrom(benchmark::State& state)
{
    const std::vector<Object*>& objects = LiveObjects();
    const int bases[] = {ClassID(Object), ClassID(GameManager), ClassID(Component), ClassID(EditorExtension)};
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(objects[next]->IsDerivedFrom(bases[next & 3]));
        next = next + 1 == objects.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_IsDerivedFrom);

void BM_PPtrResolve(benchmark::State& state)
{
    std::vector<PPtr<EditorExtension>> references;
    for (int id : LiveInstanceIDs())
        references.push_back(PPtr<EditorExtension>::FromInstanceID(id));
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(references[next].Resolve());
        next = next + 1 == references.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_PPtrResolve);

void BM_ImmediatePtrResolve(benchmark::State& state)
{
    std::vector<ImmediatePtr<EditorExtension>> references(LiveObjects().size());
    std::vector<int> ids = LiveInstanceIDs();
    for (size_t i = 0; i < ids.size(); ++i)
        references[i].SetInstanceID(ids[i]);
    size_t next = 0;
    for (auto _ : state)
    {
        // The first pass resolves the tagged IDs; every later one reads the pointer.
        benchmark::DoNotOptimize(references[next].Resolve());
        next = next + 1 == references.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_ImmediatePtrResolve);

} // namespace
