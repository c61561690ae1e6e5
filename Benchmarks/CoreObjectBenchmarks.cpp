// The object model's hot paths: finding an object by instance ID, the class
// derivation test behind every engine cast, and following references.
//
// The destroy notifications that watchers of components register, at 1,000
// and 10,000 receivers: posting to k receivers of one sender against the
// baseline of k senders with one receiver each; and adding and removing k
// receivers that stay registered together against the same adds and removals
// one receiver at a time. The cost per receiver should not grow with k.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/NotificationManager.h"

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
        // The notification rows' manager is a class of the game-object layer.
        RegisterClassImplementation<NotificationManager>();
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

// ---- Destroy notifications ---------------------------------------------------------------------

NotificationManager& Notifications()
{
    static NotificationManager* s_Manager = [] {
        LiveObjects();
        return static_cast<NotificationManager*>(
            Object::Produce(ClassID(NotificationManager), 0, nullptr, CreateNormal));
    }();
    return *s_Manager;
}

int s_Told = 0;

void CountTold(Object*, void*, const NotificationEntry&)
{
    ++s_Told;
}

// Distinct receiver addresses; the callback never looks behind them.
std::vector<char> Receivers(int count)
{
    return std::vector<char>(count);
}

// Posts once to each sender in senders after every receiver was registered
// for the sender at its index modulo the senders' count.
void PostToReceivers(benchmark::State& state, size_t senderCount)
{
    const int count = static_cast<int>(state.range(0));
    NotificationManager& manager = Notifications();
    const std::vector<Object*>& senders = LiveObjects();
    std::vector<char> receivers = Receivers(count);
    for (int i = 0; i < count; ++i)
        manager.AddNotification(kOnDestroyedComponent, &CountTold, &receivers[i], senders[i % senderCount]);
    s_Told = 0;
    for (auto _ : state)
    {
        for (size_t sender = 0; sender < senderCount; ++sender)
            manager.PostNotification(kOnDestroyedComponent, senders[sender]);
    }
    if (s_Told != state.iterations() * count)
        state.SkipWithError("a receiver was not told");
    for (char& receiver : receivers)
        manager.RemoveNotifications(kOnDestroyedComponent, &receiver);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_PostNotificationToReceiversOfOneSender(benchmark::State& state)
{
    PostToReceivers(state, 1);
}
BENCHMARK(BM_PostNotificationToReceiversOfOneSender)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: one receiver for each of k senders.
void BM_PostNotificationToSendersOfTheirOwn(benchmark::State& state)
{
    PostToReceivers(state, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_PostNotificationToSendersOfTheirOwn)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Registers k receivers, each for a sender of its own, and removes them
// again: all registered together, or one at a time.
void AddAndRemoveReceivers(benchmark::State& state, bool together)
{
    const int count = static_cast<int>(state.range(0));
    NotificationManager& manager = Notifications();
    const std::vector<Object*>& senders = LiveObjects();
    std::vector<char> receivers = Receivers(count);
    bool allRemoved = true;
    for (auto _ : state)
    {
        for (int i = 0; i < count; ++i)
        {
            manager.AddNotification(kOnDestroyedComponent, &CountTold, &receivers[i], senders[i % senders.size()]);
            if (!together)
                allRemoved &= manager.RemoveNotifications(kOnDestroyedComponent, &receivers[i]);
        }
        if (together)
        {
            for (char& receiver : receivers)
                allRemoved &= manager.RemoveNotifications(kOnDestroyedComponent, &receiver);
        }
    }
    if (!allRemoved)
        state.SkipWithError("a receiver was not registered");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_AddAndRemoveReceiversRegisteredTogether(benchmark::State& state)
{
    AddAndRemoveReceivers(state, true);
}
BENCHMARK(BM_AddAndRemoveReceiversRegisteredTogether)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Baseline: never more than one receiver registered.
void BM_AddAndRemoveReceiversOneAtATime(benchmark::State& state)
{
    AddAndRemoveReceivers(state, false);
}
BENCHMARK(BM_AddAndRemoveReceiversOneAtATime)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
