// State synchronisation of 100 transform views, one send interval (15 Hz)
// per iteration, each against a baseline in the same run: every update's
// raw state (position, rotation, scale of the 100 transforms) copied into
// one packet. The views pack their real state messages (timestamp, message
// number, view ID, values):
// - reliable delta with 10% of the transforms moving, and with all moving;
// - unreliable (every value every interval).
// The "bytes" counter is what one interval puts on the wire (engine
// payload, before the kit's framing); the baseline's is the raw state.

#include "Platform/NetKit/NetKit.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{

const int kViewCount = 100;

void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RegisterNetworkClasses();
    InitializeEngine();
    InitializeAllClasses();
    InitializeMessageHandlers();
}

struct Views
{
    std::vector<GameObject*> objects;
    std::vector<NetworkView*> views;
    std::vector<Transform*> transforms;
    std::vector<std::vector<uint8_t>> sent;

    explicit Views(int sync)
    {
        StartEngine();
        for (int i = 0; i < kViewCount; ++i)
        {
            GameObject* object = CreateGameObject("view", "Transform", nullptr);
            objects.push_back(object);
            NetworkView* view = static_cast<NetworkView*>(AddComponent(*object, ClassID(NetworkView), nullptr, nullptr));
            view->SetStateSynchronization(sync);
            view->SetViewID(NetworkViewID::Allocated(uint32_t(i + 1)));
            views.push_back(view);
            transforms.push_back(object->QueryComponent<Transform>());
            transforms.back()->SetLocalPosition(Vector3f(float(i), 0.0f, 0.0f));
        }
        sent.resize(kViewCount);
    }
    ~Views()
    {
        for (GameObject* object : objects)
            DestroyGameObjectHierarchy(*object);
    }

    // Moves every stride-th transform a little.
    void Move(int stride, int interval)
    {
        for (int i = 0; i < kViewCount; i += stride)
            transforms[i]->SetLocalPosition(Vector3f(float(i), 0.01f * float(interval), 0.0f));
    }

    // One send interval; the bytes that went out.
    size_t Send(bool reliable)
    {
        size_t bytes = 0;
        netkit::BitStream stream;
        std::vector<uint8_t> next;
        for (int i = 0; i < kViewCount; ++i)
        {
            bool ok = false;
            const bool changed = reliable ? views[i]->PackState(stream, &sent[i], &next, 127, ok)
                                          : views[i]->PackState(stream, nullptr, nullptr, 127, ok);
            if (ok && changed)
            {
                bytes += stream.GetNumberOfBytesUsed();
                if (reliable)
                    sent[i].swap(next);
            }
        }
        return bytes;
    }
};

void RunViews(benchmark::State& state, int sync, int stride)
{
    Views views(sync);
    const bool reliable = sync == NetworkView::kSyncReliableDelta;
    views.Send(reliable); // the initial state is not what an interval costs
    int interval = 0;
    size_t bytes = 0;
    for (auto _ : state)
    {
        views.Move(stride, ++interval);
        bytes = views.Send(reliable);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

void BM_ReliableDeltaTenPercentMoving(benchmark::State& state)
{
    RunViews(state, NetworkView::kSyncReliableDelta, 10);
}
BENCHMARK(BM_ReliableDeltaTenPercentMoving);

void BM_ReliableDeltaAllMoving(benchmark::State& state)
{
    RunViews(state, NetworkView::kSyncReliableDelta, 1);
}
BENCHMARK(BM_ReliableDeltaAllMoving);

void BM_Unreliable(benchmark::State& state)
{
    RunViews(state, NetworkView::kSyncUnreliable, 1);
}
BENCHMARK(BM_Unreliable);

// Baseline: the interval's raw state, all 100 transforms, into one packet.
void BM_RawStateOnePacket(benchmark::State& state)
{
    Views views(NetworkView::kSyncUnreliable);
    std::vector<uint8_t> packet;
    const size_t poseBytes = sizeof(Vector3f) * 2 + sizeof(Quaternionf);
    int interval = 0;
    for (auto _ : state)
    {
        views.Move(1, ++interval);
        packet.resize(kViewCount * poseBytes);
        uint8_t* out = packet.data();
        for (Transform* transform : views.transforms)
        {
            std::memcpy(out, &transform->GetLocalPosition(), sizeof(Vector3f));
            std::memcpy(out + 12, &transform->GetLocalRotation(), sizeof(Quaternionf));
            std::memcpy(out + 28, &transform->GetLocalScale(), sizeof(Vector3f));
            out += poseBytes;
        }
        benchmark::DoNotOptimize(packet.data());
    }
    state.counters["bytes"] = double(packet.size());
}
BENCHMARK(BM_RawStateOnePacket);

} // namespace
