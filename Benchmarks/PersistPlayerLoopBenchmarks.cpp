// One player-loop step before any subsystem has filled its hooks, with 1,000
// behaviours in the Update and LateUpdate passes, against those two passes
// run alone: the difference is what the loop itself costs per frame.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace
{
const int kBehaviourCount = 1000;

int s_Counter = 0;

class CountingBehaviour : public Behaviour
{
public:
    CountingBehaviour() : Behaviour(nullptr, CreateNormal), m_Update(this), m_Late(this)
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetLateBehaviourManager().AddBehaviour(m_Late, 0);
    }
    ~CountingBehaviour() override { RemoveFromManager(); }

    void Update() override { ++s_Counter; }
    void LateUpdate() override { ++s_Counter; }
    void AddToManager() override {}
    void RemoveFromManager() override
    {
        m_Update.RemoveFromList();
        m_Late.RemoveFromList();
    }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Late;
};

class IdleDelayedCallManager : public DelayedCallManager
{
public:
    IdleDelayedCallManager() : DelayedCallManager(nullptr, CreateNormal) {}
    ~IdleDelayedCallManager() override {}
};

// The engine as far as this layer goes: behaviour managers, an empty
// delayed-call manager, the GUI manager, every hook empty.
struct EmptyPlayer
{
    EmptyPlayer()
    {
        ResetPlayerLoopSeams();
        ResetPlayerLoopState();
        CreateBehaviourManagers();
        InitializeGUIManager();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, &delayedCalls);
        for (int i = 0; i < kBehaviourCount; ++i)
            behaviours.push_back(std::make_unique<CountingBehaviour>());
    }
    ~EmptyPlayer()
    {
        behaviours.clear();
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        CleanupGUIManager();
        DestroyBehaviourManagers();
    }

    IdleDelayedCallManager delayedCalls;
    std::vector<std::unique_ptr<CountingBehaviour>> behaviours;
};
}

static void BM_PlayerLoopStepEmptyHooks(benchmark::State& state)
{
    EmptyPlayer player;
    for (auto _ : state)
        benchmark::DoNotOptimize(PlayerLoop());
    benchmark::DoNotOptimize(s_Counter);
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_PlayerLoopStepEmptyHooks);

static void BM_UpdateAndLateUpdatePassesAlone(benchmark::State& state)
{
    EmptyPlayer player;
    for (auto _ : state)
    {
        GetBehaviourManager().Update();
        GetLateBehaviourManager().Update();
    }
    benchmark::DoNotOptimize(s_Counter);
    state.SetItemsProcessed(state.iterations() * kBehaviourCount);
}
BENCHMARK(BM_UpdateAndLateUpdatePassesAlone);
