// The player's level machinery against the plain operations underneath it:
// - a level of 10,000 objects loaded through the preload manager (loading
//   thread, hand-over, main-thread completion) against the same file read on
//   a thread with LoadFileCompletelyThreaded and integrated after the join;
// - one asset collection over 10,000 live objects (all kept) against one
//   FindObjectsOfType walk over the same objects.
//   PersistLevelBenchmarks --benchmark_filter=Level|Collect

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/RegisterPersistClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{

const int kObjectCount = 10000;
const char* const kLevelFile = "level0";

void BindBenchmarkClasses()
{
    RegisterGameObjectClasses();
    RegisterPersistClasses();
}

TextAsset* MakeTextAsset(int index)
{
    TextAsset* asset = static_cast<TextAsset*>(Object::Produce(ClassID(TextAsset), 0, nullptr, CreateNormal));
    asset->SetName(("Text " + std::to_string(index)).c_str());
    asset->SetScriptTextUnchecked("line of a level's text " + std::to_string(index));
    return asset;
}

// The engine, a persistent manager and a level file of 10,000 text assets
// in a scratch data folder, made once per process.
class BenchLevel
{
public:
    static BenchLevel& Get()
    {
        static BenchLevel s_Level;
        return s_Level;
    }

private:
    BenchLevel()
    {
        SetConsoleMuted(true);
        InitializeEngine(&BindBenchmarkClasses);
        char folder[] = "/tmp/kestrom-level-bench-XXXXXX";
        m_Folder = mkdtemp(folder) != nullptr ? folder : "/tmp";
        SetBasePath(m_Folder);
        m_Manager = new PathNamePersistentManager(2);
        std::vector<TextAsset*> assets;
        for (int i = 0; i < kObjectCount; ++i)
        {
            assets.push_back(MakeTextAsset(i));
            m_Manager->MakeObjectPersistent(assets.back()->GetInstanceID(), kLevelFile, i + 1);
        }
        m_Manager->WriteFile(kLevelFile);
        for (TextAsset* asset : assets)
            DeleteObjectInternal(asset);
    }
    ~BenchLevel() { RemoveRecursive(m_Folder); }

    std::string m_Folder;
    PathNamePersistentManager* m_Manager;
};

void DestroyAll(const std::vector<SInt32>& instanceIDs)
{
    for (SInt32 instanceID : instanceIDs)
        DestroySingleObject(Object::IDToPointer(instanceID));
}

// A fresh preload manager per level, as the first level meets it: the
// thread starts for the load. (A thread already idle would first finish its
// 0.1 s poll; that latency is the poll's, not the load's.)
void BM_LevelThroughThePreloadManager(benchmark::State& state)
{
    BenchLevel::Get();
    for (auto _ : state)
    {
        PreloadLevelOperation* operation =
            CreateLevelLoadOperation(kLevelFile, "sharedassets9.assets", 1, kLoadLevelAdditive, true);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        state.PauseTiming();
        DestroyAll(operation->GetLoadedObjects());
        operation->Release();
        DestroyPreloadManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LevelThroughThePreloadManager)->Unit(benchmark::kMillisecond);

struct DirectLoad
{
    std::vector<SInt32> localIdentifiers;
    std::vector<SInt32> instanceIDs;
};

void* LoadLevelFileOnThisThread(void* load)
{
    DirectLoad& direct = *static_cast<DirectLoad*>(load);
    GetPersistentManager().LoadFileCompletelyThreaded(kLevelFile, direct.localIdentifiers, direct.instanceIDs, -1,
                                                      true);
    return nullptr;
}

void BM_LevelBaselineThreadedLoadThenIntegrate(benchmark::State& state)
{
    BenchLevel::Get();
    Thread thread;
    for (auto _ : state)
    {
        DirectLoad direct;
        thread.Run(&LoadLevelFileOnThisThread, &direct);
        thread.WaitForExit();
        GetPersistentManager().IntegrateAllThreadedObjects();
        GetPersistentManager().UnloadStream(kLevelFile);
        state.PauseTiming();
        DestroyAll(direct.instanceIDs);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_LevelBaselineThreadedLoadThenIntegrate)->Unit(benchmark::kMillisecond);

// 10,000 run-time assets kept by hide flag 4, so that every collection marks
// them all and deletes nothing.
std::vector<SInt32>& KeptAssets()
{
    static std::vector<SInt32> s_Assets;
    if (s_Assets.empty())
    {
        BenchLevel::Get();
        for (int i = 0; i < kObjectCount; ++i)
        {
            TextAsset* asset = MakeTextAsset(i);
            asset->SetHideFlags(4);
            s_Assets.push_back(asset->GetInstanceID());
        }
    }
    return s_Assets;
}

void BM_CollectTenThousandKeptAssets(benchmark::State& state)
{
    KeptAssets();
    for (auto _ : state)
        GarbageCollectSharedAssets(true);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CollectTenThousandKeptAssets)->Unit(benchmark::kMicrosecond);

void BM_CollectBaselineFindObjectsOfTypeWalk(benchmark::State& state)
{
    KeptAssets();
    std::vector<Object*> objects;
    for (auto _ : state)
    {
        objects.clear();
        Object::FindObjectsOfType(ClassID(Object), &objects);
        benchmark::DoNotOptimize(objects.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_CollectBaselineFindObjectsOfTypeWalk)->Unit(benchmark::kMicrosecond);

} // namespace
