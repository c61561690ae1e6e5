// Deep hierarchies as scripts build them (transform.parent in a loop): each
// operation over 100,000 game objects, as 100 chains of 1,000 levels and as
// one chain of 100,000, reported as time per object ("per_object"). The same
// objects in both, so memory and caches weigh alike: only the depth differs.
// Every walk must cost in proportion to the objects it touches, so the two
// figures stay within 2x of each other; the 1,000-level figure is the
// baseline of the 100,000-level one. Building and destroying what an
// operation needs around it is left out of the timing.
//
// The same for hierarchies stored in a file and loaded as the player loads a
// level (chains, and fathers of 1,000 or 100,000 children), for taking every
// child out of such a father one at a time (from the front, from the middle
// out and at random), for the quit's destruction of such fathers, for game
// objects of 1,000 or 100,000 components stored and loaded, and for the data
// tool writing those files from their sources.

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/SaveAndLoadHelper.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/DataTool/DataBuilder.h"
#include "Tools/DataTool/DataToolClasses.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

namespace
{

void EnsureEngineStarted()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    // Every engine class, as the data tool makes them.
    InitializeEngine(&BindDataToolClasses);
    InitializeEngineGraphics();
}

const int kObjects = 100000;

// Each new game object placed at height i, then hung under the last with its
// world pose kept: what a script's loop does.
struct Chain
{
    explicit Chain(int depth)
    {
        EnsureEngineStarted();
        Transform* last = nullptr;
        for (int i = 0; i < depth; ++i)
        {
            GameObject* gameObject = CreateGameObject("Link", "Transform", nullptr);
            Transform* transform = gameObject->QueryComponent<Transform>();
            transform->SetPosition(Vector3f(0.0f, float(i), 0.0f));
            if (last != nullptr)
                transform->SetParent(last, kWorldPositionStays);
            else
                root = gameObject;
            last = transform;
            levels.push_back(gameObject);
        }
        leaf = last;
    }
    Chain(Chain&& other) noexcept : root(other.root), leaf(other.leaf), levels(std::move(other.levels))
    {
        other.root = nullptr;
    }
    ~Chain()
    {
        if (root != nullptr)
            DestroyObjectHighLevel(root);
    }

    Transform& RootTransform() const { return *root->QueryComponent<Transform>(); }

    GameObject* root = nullptr;
    Transform* leaf = nullptr;
    std::vector<GameObject*> levels;
};

// kObjects game objects in chains of the benchmark's depth.
struct Chains
{
    explicit Chains(benchmark::State& state)
    {
        int depth = int(state.range(0));
        for (int made = 0; made < kObjects; made += depth)
            all.emplace_back(depth);
    }
    // Destroyed before the next timed part.
    void Destroy()
    {
        for (Chain& chain : all)
        {
            DestroyObjectHighLevel(chain.root);
            chain.root = nullptr;
        }
    }

    std::vector<Chain> all;
};

void ReportPerObject(benchmark::State& state)
{
    state.counters["per_object"] = benchmark::Counter(
        double(kObjects), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Times act on a fresh Fixture each round, its making untimed; the Fixture
// destroys what act left at the round's end, within the round's time.
template <class Fixture, class Act> void TimeOnFresh(benchmark::State& state, Act act)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Fixture fixture(state);
        state.ResumeTiming();
        act(fixture);
    }
    ReportPerObject(state);
}

void BM_BuildChain(benchmark::State& state)
{
    for (auto _ : state)
    {
        Chains chains(state);
        state.PauseTiming();
        chains.Destroy();
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

// Every cache below a root is invalid after the move: the leaf's queries refill the whole chain.
void BM_MoveRootThenLeafWorldPoseAndScale(benchmark::State& state)
{
    Chains chains(state);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (Chain& chain : chains.all)
        {
            chain.RootTransform().SetPosition(Vector3f(x, 0.0f, 0.0f));
            benchmark::DoNotOptimize(chain.leaf->GetPosition());
            benchmark::DoNotOptimize(chain.leaf->GetWorldScaleLossy());
            benchmark::DoNotOptimize(chain.leaf->InverseTransformPoint(Vector3f(1.0f, 2.0f, 3.0f)));
        }
    }
    ReportPerObject(state);
}

// Each root goes under another transform and back: the whole chain is told twice.
void BM_ReparentRoot(benchmark::State& state)
{
    Chains chains(state);
    Chain holder(1);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            chain.RootTransform().SetParent(holder.leaf);
            chain.RootTransform().SetParent(nullptr);
        }
    }
    ReportPerObject(state);
}

void BM_Broadcast(benchmark::State& state)
{
    Chains chains(state);
    MessageData data(1, kMessageDataInt);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
            chain.RootTransform().BroadcastMessageAny(kOnTransformChanged, data);
    }
    ReportPerObject(state);
}

void BM_CollectReferences(benchmark::State& state)
{
    Chains chains(state);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            std::set<SInt32> collected;
            CollectPPtrs(*chain.root, collected);
            benchmark::DoNotOptimize(collected.size());
        }
    }
    ReportPerObject(state);
}

// What SetActiveRecursively does natively: every level, leaf first, off and on.
void BM_DeactivateAndActivateEveryLevel(benchmark::State& state)
{
    Chains chains(state);
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
        {
            for (auto level = chain.levels.rbegin(); level != chain.levels.rend(); ++level)
                (*level)->Deactivate(kNormalDeactivate);
            for (auto level = chain.levels.rbegin(); level != chain.levels.rend(); ++level)
                (*level)->Activate();
        }
    }
    ReportPerObject(state);
}

void BM_Instantiate(benchmark::State& state)
{
    Chains chains(state);
    std::vector<Object*> copies;
    for (auto _ : state)
    {
        for (Chain& chain : chains.all)
            copies.push_back(Instantiate(*chain.root));
        state.PauseTiming();
        for (Object* copy : copies)
            DestroyObjectHighLevel(copy);
        copies.clear();
        GetTemporaryBlockAllocator().Reset(false);
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

void BM_DestroyImmediate(benchmark::State& state)
{
    TimeOnFresh<Chains>(state, [](Chains& chains) { chains.Destroy(); });
}

// ---- Wide fathers, stored hierarchies ---------------------------------------------------------------

// kObjects game objects as fathers with the benchmark's number of children (the father counted).
struct Fathers
{
    explicit Fathers(benchmark::State& state)
    {
        EnsureEngineStarted();
        const int width = int(state.range(0));
        for (int made = 0; made < kObjects; made += width)
        {
            GameObject* father = CreateGameObject("Father", "Transform", nullptr);
            roots.push_back(father);
            Transform& fatherTransform = *father->QueryComponent<Transform>();
            for (int child = 1; child < width; ++child)
            {
                GameObject* gameObject = CreateGameObject("Child", "Transform", nullptr);
                gameObject->QueryComponent<Transform>()->SetParent(&fatherTransform, kLocalPoseStays);
            }
        }
    }
    ~Fathers()
    {
        for (GameObject* root : roots)
            DestroyObjectHighLevel(root);
    }

    std::vector<GameObject*> roots;
};

// Every child to another father, last child first, with its world pose kept.
void BM_MoveEveryChildOfWideFather(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Fathers fathers(state);
        Chain holder(1);
        state.ResumeTiming();
        for (GameObject* root : fathers.roots)
        {
            Transform& father = *root->QueryComponent<Transform>();
            for (int child = father.GetChildrenCount() - 1; child >= 0; --child)
                father.GetChild(child)->SetParent(holder.leaf);
        }
        state.PauseTiming();
        DestroyObjectHighLevel(holder.root);
        holder.root = nullptr;
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

// Times, on fresh fathers each round, destroying the children of each
// father one at a time, each the one at the index pick(children left) names.
template <class Pick> void DestroyEveryChildByIndex(benchmark::State& state, Pick pick)
{
    TimeOnFresh<Fathers>(state, [&](Fathers& fathers) {
        for (GameObject* root : fathers.roots)
        {
            Transform& father = *root->QueryComponent<Transform>();
            while (father.GetChildrenCount() > 0)
                DestroyObjectHighLevel(father.GetChild(pick(father.GetChildrenCount()))->GetGameObject());
        }
    });
}

// DestroyImmediate of the first child until none is left.
void BM_DestroyEveryChildOfWideFather(benchmark::State& state)
{
    DestroyEveryChildByIndex(state, [](int) { return 0; });
}

// From the middle out, each found by its index.
void BM_DestroyEveryChildOfWideFatherMiddleOut(benchmark::State& state)
{
    DestroyEveryChildByIndex(state, [](int count) { return count / 2; });
}

// Each father's children in a shuffled order, taken out one by one.
void BM_DestroyEveryChildOfWideFatherAtRandom(benchmark::State& state)
{
    std::minstd_rand random(7);
    for (auto _ : state)
    {
        state.PauseTiming();
        Fathers fathers(state);
        std::vector<int> order;
        for (GameObject* root : fathers.roots)
        {
            Transform& father = *root->QueryComponent<Transform>();
            for (int index = 0; index < father.GetChildrenCount(); ++index)
                order.push_back(father.GetChild(index)->GetGameObject()->GetInstanceID());
        }
        std::shuffle(order.begin(), order.end(), random);
        state.ResumeTiming();
        for (int instanceID : order)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID));
    }
    ReportPerObject(state);
}

// The quit's destruction of every game object: the fathers' children were
// made after them, so they come first in instance-ID order.
void BM_QuitAfterWideFathers(benchmark::State& state)
{
    TimeOnFresh<Fathers>(state, [](Fathers& fathers) {
        DestroyUnstoredGameObjects(false);
        fathers.roots.clear();
    });
}

char s_ScratchFolder[] = "/tmp/kestrom-hierarchy-bench-XXXXXX";

void RemoveScratchFolder()
{
    std::error_code error;
    std::filesystem::remove_all(s_ScratchFolder, error);
}

// A scratch data folder with its persistent manager, made once and removed at exit.
PersistentManager& ScratchPersistentManager()
{
    static PersistentManager* s_Manager = nullptr;
    if (s_Manager == nullptr)
    {
        if (mkdtemp(s_ScratchFolder) == nullptr)
            abort();
        std::atexit(&RemoveScratchFolder);
        SetBasePath(s_ScratchFolder);
        s_Manager = new PathNamePersistentManager(2);
    }
    return *s_Manager;
}

// Writes the live game objects below roots (each game object, then its
// transform) to path and destroys them.
void WriteAndDestroy(const std::vector<GameObject*>& roots, const std::string& path)
{
    PersistentManager& manager = ScratchPersistentManager();
    std::vector<int> placed;
    for (GameObject* root : roots)
    {
        root->QueryComponent<Transform>()->VisitSubtreeDepthFirst(
            [&placed](Transform& transform)
            {
                placed.push_back(transform.GetGameObject()->GetInstanceID());
                placed.push_back(transform.GetInstanceID());
                return true;
            });
    }
    for (size_t index = 0; index < placed.size(); ++index)
        manager.MakeObjectPersistent(placed[index], path, SInt32(index + 1));
    manager.WriteFile(path);
    for (int instanceID : placed)
        manager.MakeObjectUnpersistent(instanceID, 0);
    for (GameObject* root : roots)
        DestroyObjectHighLevel(root);
}

// Loads path as the player loads a level: read, then integrated and repaired as one batch.
std::vector<SInt32> LoadLevel(const std::string& path)
{
    std::vector<SInt32> places;
    std::vector<SInt32> instanceIDs;
    ScratchPersistentManager().LoadFileCompletelyThreaded(path, places, instanceIDs, -1, true);
    ScratchPersistentManager().IntegrateAllThreadedObjects();
    return instanceIDs;
}

void DestroyLoadedRoots(const std::vector<SInt32>& instanceIDs)
{
    std::vector<Object*> roots;
    for (SInt32 instanceID : instanceIDs)
    {
        Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
        if (transform != nullptr && transform->GetParent() == nullptr)
            roots.push_back(transform->GetGameObject());
    }
    for (Object* root : roots)
        DestroyObjectHighLevel(root);
}

// The stored file of a shape at a size, written once.
std::string StoredFile(const char* shape, benchmark::State& state, bool wide)
{
    static std::set<std::string> s_Written;
    const std::string path = std::string(shape) + std::to_string(state.range(0)) + ".level";
    if (s_Written.insert(path).second)
    {
        if (wide)
        {
            Fathers fathers(state);
            WriteAndDestroy(fathers.roots, path);
            fathers.roots.clear();
        }
        else
        {
            Chains chains(state);
            std::vector<GameObject*> roots;
            for (Chain& chain : chains.all)
                roots.push_back(chain.root);
            WriteAndDestroy(roots, path);
            for (Chain& chain : chains.all)
                chain.root = nullptr;
        }
    }
    return path;
}

void LoadStored(benchmark::State& state, const char* shape, bool wide)
{
    SetConsoleMuted(true);
    const std::string path = StoredFile(shape, state, wide);
    for (auto _ : state)
    {
        std::vector<SInt32> loaded = LoadLevel(path);
        state.PauseTiming();
        DestroyLoadedRoots(loaded);
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

// kObjects components on game objects of the benchmark's number of
// components each (a transform and flare layers), written once.
std::string StoredCrowdedFile(benchmark::State& state)
{
    static std::set<std::string> s_Written;
    const std::string path = "crowded" + std::to_string(state.range(0)) + ".level";
    if (!s_Written.insert(path).second)
        return path;
    EnsureEngineStarted();
    PersistentManager& manager = ScratchPersistentManager();
    std::vector<GameObject*> roots;
    std::vector<int> placed;
    const int width = int(state.range(0));
    for (int made = 0; made < kObjects; made += width)
    {
        GameObject* gameObject = CreateGameObject("Crowded", "Transform", nullptr);
        roots.push_back(gameObject);
        // Added past the rule of one flare layer a game object: a stored
        // file may list any number.
        const int classID = Object::StringToClassID("FlareLayer");
        for (int component = 1; component < width; ++component)
        {
            Component* added = dynamic_pptr_cast<Component>(Object::Produce(classID, 0, nullptr, CreateNormal));
            added->Reset();
            gameObject->AddComponentInternal(added);
        }
        placed.push_back(gameObject->GetInstanceID());
        for (int index = 0; index < gameObject->GetComponentCount(); ++index)
            placed.push_back(gameObject->GetComponentPtrAtIndex(index)->GetInstanceID());
    }
    for (size_t index = 0; index < placed.size(); ++index)
        manager.MakeObjectPersistent(placed[index], path, SInt32(index + 1));
    manager.WriteFile(path);
    for (int instanceID : placed)
        manager.MakeObjectUnpersistent(instanceID, 0);
    for (GameObject* root : roots)
        DestroyObjectHighLevel(root);
    return path;
}

void BM_LoadStoredCrowdedGameObjects(benchmark::State& state)
{
    SetConsoleMuted(true);
    const std::string path = StoredCrowdedFile(state);
    for (auto _ : state)
    {
        std::vector<SInt32> loaded = LoadLevel(path);
        state.PauseTiming();
        if (loaded.size() < size_t(kObjects))
            state.SkipWithError("the stored components did not load");
        DestroyLoadedRoots(loaded);
        state.ResumeTiming();
    }
    ReportPerObject(state);
}

void BM_LoadStoredChain(benchmark::State& state)
{
    LoadStored(state, "chain", false);
}

void BM_LoadStoredWideFather(benchmark::State& state)
{
    LoadStored(state, "wide", true);
}

// The sources of kObjects game objects with their transforms: one source
// per chain (or father) of the benchmark's size, each link's transform the
// only child of the one before (or every one after the first a child of it).
std::vector<std::string> LinkSources(benchmark::State& state, bool wide)
{
    const int size = int(state.range(0));
    const char* const pose = R"("m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},)"
                             R"( "m_LocalPosition": {"x": 0, "y": 1, "z": 0}, "m_LocalScale": {"x": 1, "y": 1, "z": 1})";
    std::vector<std::string> sources;
    for (int made = 0; made < kObjects; made += size)
    {
        std::string text = R"({"output": "tool)" + std::to_string(sources.size()) + R"(.level", "objects": [)";
        for (int link = 0; link < size; ++link)
        {
            const std::string name = std::to_string(link);
            std::string father = link == 0 ? "null" : "\"T" + std::to_string(wide ? 0 : link - 1) + "\"";
            std::string children;
            if (!wide && link + 1 < size)
                children = "\"T" + std::to_string(link + 1) + "\"";
            for (int child = 1; wide && link == 0 && child < size; ++child)
                children += (child == 1 ? "\"T" : ", \"T") + std::to_string(child) + "\"";
            text += (link == 0 ? "" : ", ") + std::string(R"({"name": "G)") + name +
                    R"(", "class": "GameObject", "fields": {"m_Name": "Link", "m_IsActive": true, "m_Component": [)" +
                    R"({"first": 4, "second": "T)" + name + R"("}]}}, {"name": "T)" + name +
                    R"(", "class": "Transform", "fields": {"m_GameObject": "G)" + name + R"(", "m_Father": )" + father +
                    R"(, "m_Children": [)" + children + "], " + pose + "}}";
        }
        sources.push_back(text + "]}");
    }
    return sources;
}

void WriteWithDataTool(benchmark::State& state, bool wide)
{
    SetConsoleMuted(true);
    ScratchPersistentManager();
    const std::vector<std::string> sources = LinkSources(state, wide);
    for (auto _ : state)
    {
        DataBuilder builder;
        for (size_t index = 0; index < sources.size(); ++index)
            builder.AddSourceText("tool" + std::to_string(index) + ".json", sources[index]);
        if (!builder.Build(GetBasePath()))
            state.SkipWithError(builder.GetErrors().empty() ? "build failed" : builder.GetErrors()[0].c_str());
    }
    ReportPerObject(state);
}

void BM_DataToolWritesChains(benchmark::State& state)
{
    WriteWithDataTool(state, false);
}

void BM_DataToolWritesWideFathers(benchmark::State& state)
{
    WriteWithDataTool(state, true);
}

// Three runs each, their median the figure: the instance-ID registry slows
// for a while after many objects were destroyed (its deleted slots), whichever
// depth comes first.
#define DEPTH_BENCHMARK(name)                                                                                \
    BENCHMARK(name)->Arg(1000)->Arg(100000)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(               \
        benchmark::kMillisecond)

DEPTH_BENCHMARK(BM_BuildChain);
DEPTH_BENCHMARK(BM_MoveRootThenLeafWorldPoseAndScale);
DEPTH_BENCHMARK(BM_ReparentRoot);
DEPTH_BENCHMARK(BM_Broadcast);
DEPTH_BENCHMARK(BM_CollectReferences);
DEPTH_BENCHMARK(BM_DeactivateAndActivateEveryLevel);
DEPTH_BENCHMARK(BM_Instantiate);
DEPTH_BENCHMARK(BM_DestroyImmediate);
DEPTH_BENCHMARK(BM_MoveEveryChildOfWideFather);
DEPTH_BENCHMARK(BM_DestroyEveryChildOfWideFather);
DEPTH_BENCHMARK(BM_DestroyEveryChildOfWideFatherMiddleOut);
DEPTH_BENCHMARK(BM_DestroyEveryChildOfWideFatherAtRandom);
DEPTH_BENCHMARK(BM_QuitAfterWideFathers);
DEPTH_BENCHMARK(BM_LoadStoredChain);
DEPTH_BENCHMARK(BM_LoadStoredWideFather);
DEPTH_BENCHMARK(BM_LoadStoredCrowdedGameObjects);
DEPTH_BENCHMARK(BM_DataToolWritesChains);
DEPTH_BENCHMARK(BM_DataToolWritesWideFathers);

} // namespace
