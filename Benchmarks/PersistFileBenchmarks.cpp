// Opening a serialized file of 10,000 objects and reading all of them, on the
// main thread one reference at a time and as a level load does it (the whole
// file on the loading thread's path, then integrated at once), against
// reading the file's raw bytes (the floor for any reader).
//   PersistFileBenchmarks --benchmark_filter=Raw|Open|Load

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

// Writes one scratch file of small chained objects, then times different ways of reading it back.
// The first call to BenchFile::Get() registers the classes, sets the base path, writes the file
// and destroys the source objects, so each benchmark calls it ahead of its timed loop. The two
// load benchmarks build a new manager per iteration and hand it, with the loaded objects, to
// DestroyLoaded while the timer is paused, so every iteration starts from unloaded objects.
constexpr int ClassID_BenchAsset = 190;

// A small stored object as levels are full of: a name, a pose, a few numbers, a reference.
class BenchAsset : public EditorExtension
{
    DECLARE_OBJECT_CLASS(BenchAsset, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    BenchAsset(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    std::string m_Name;
    float m_Position[3] = {0, 0, 0};
    float m_Rotation[4] = {0, 0, 0, 1};
    SInt32 m_Layer = 0;
    PPtr<Object> m_Previous;
};

template <class TransferFunction>
void BenchAsset::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Name);
    // Each float is its own transfer call: 3 + 4 = 7 per object, so 70,000 over the whole file are
    // part of what the load benchmarks measure.
    for (float& coordinate : m_Position)
        transfer.Transfer(coordinate, "x");
    for (float& component : m_Rotation)
        transfer.Transfer(component, "x");
    TRANSFER(m_Layer);
    TRANSFER(m_Previous);
}

IMPLEMENT_OBJECT_SERIALIZE(BenchAsset)

namespace
{

const int kObjectCount = 10000;
const char* const kFileName = "level.assets";

void RegisterBenchAsset()
{
    Object::RegisterClass(ClassID(BenchAsset), ClassID(EditorExtension), "BenchAsset", sizeof(BenchAsset),
                          &ProduceObject<BenchAsset>, false);
}

// Writes the file once per process into a scratch data folder, each object
// referring to the one before it.
class BenchFile
{
public:
    static BenchFile& Get()
    {
        // Constructed on the first call only, so whichever benchmark runs first does the set-up,
        // outside its timed loop.
        static BenchFile s_File;
        return s_File;
    }
    const std::string& GetPath() const { return m_Path; }
    size_t GetSize() const { return m_Size; }

private:
    BenchFile()
    {
        Thread::SetMainThreadID(Thread::GetCurrentThreadID());
        RegisterAllClasses();
        // The callbacks must be registered before BuildClassRegistry runs, and the registry built
        // before Object::Produce is asked for the class below.
        RegisterClassCallbacks(ClassID(BenchAsset), &RegisterBenchAsset, nullptr, nullptr);
        BuildClassRegistry();

        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char folder[] = "/tmp/kestrom-persist-bench-XXXXXX";
        m_Folder = mkdtemp(folder) != nullptr ? folder : "/tmp";
        // Managers are given the bare file name, while the raw read and SerializedFile use m_Path;
        // this base path makes both mean the same file.
        SetBasePath(m_Folder);
        m_Path = m_Folder + "/" + kFileName;

        PathNamePersistentManager manager(2);
        std::vector<BenchAsset*> assets;
        for (int i = 0; i < kObjectCount; ++i)
        {
            BenchAsset* asset = static_cast<BenchAsset*>(Object::Produce(ClassID(BenchAsset), 0, nullptr, CreateNormal));
            asset->m_Name = "Object " + std::to_string(i);
            asset->m_Position[0] = float(i);
            asset->m_Layer = i % 32;
            // Object 0 refers to nothing; object 5, stored under identifier 6, refers to object 4,
            // stored under 5.
            asset->m_Previous = assets.empty() ? nullptr : assets.back();
            // Identifiers run from 1 to kObjectCount, which the main-thread benchmark's loop
            // relies on.
            manager.MakeObjectPersistent(asset->GetInstanceID(), kFileName, i + 1);
            assets.push_back(asset);
        }
        manager.WriteFile(kFileName);
        m_Size = GetFileLength(m_Path);
        for (BenchAsset* asset : assets)
            DestroySingleObject(asset);
    }
    ~BenchFile() { RemoveRecursive(m_Folder); }

    std::string m_Folder;
    std::string m_Path;
    size_t m_Size = 0;
};

// Drops the manager first, so that destroying the objects touches no file.
void DestroyLoaded(std::unique_ptr<PathNamePersistentManager>& manager, std::vector<Object*>& loaded)
{
    manager.reset();
    for (Object* object : loaded)
        DestroySingleObject(object);
    loaded.clear();
}

void ReportThroughput(benchmark::State& state)
{
    // An iteration counts as the whole file in every benchmark, even one that only opens it, so
    // the rates compare directly: 50 iterations report 500,000 items.
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    state.SetBytesProcessed(state.iterations() * int64_t(BenchFile::Get().GetSize()));
}

void BM_ReadRawBytes(benchmark::State& state)
{
    const BenchFile& file = BenchFile::Get();
    // Allocated once, ahead of the loop, so that no allocation is timed with the read.
    std::vector<char> buffer(file.GetSize());
    for (auto _ : state)
    {
        ReadFromFile(file.GetPath(), buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
    }
    ReportThroughput(state);
}
BENCHMARK(BM_ReadRawBytes)->Unit(benchmark::kMillisecond);

void BM_OpenFile(benchmark::State& state)
{
    const BenchFile& file = BenchFile::Get();
    for (auto _ : state)
    {
        // Lives for one iteration, so its destruction is timed along with the opening.
        SerializedFile serialized;
        bool opened = serialized.InitializeRead(file.GetPath(), ResourceImageGroup(), 16384, 2, 0);
        benchmark::DoNotOptimize(opened);
    }
    ReportThroughput(state);
}
BENCHMARK(BM_OpenFile)->Unit(benchmark::kMillisecond);

void BM_LoadEveryObjectOnTheMainThread(benchmark::State& state)
{
    // Called for its set-up alone; the manager below finds the file through the base path.
    BenchFile::Get();
    std::vector<Object*> loaded;
    // Keeps vector growth out of the timed loop; clear() in DestroyLoaded leaves the capacity in
    // place for later iterations.
    loaded.reserve(kObjectCount);
    for (auto _ : state)
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(2));
        for (int i = 1; i <= kObjectCount; ++i)
            loaded.push_back(manager->LoadObject(manager->GetInstanceIDFromPathAndFileID(kFileName, i)));
        state.PauseTiming();
        DestroyLoaded(manager, loaded);
        state.ResumeTiming();
    }
    ReportThroughput(state);
}
BENCHMARK(BM_LoadEveryObjectOnTheMainThread)->Unit(benchmark::kMillisecond);

void BM_LoadFileCompletelyThenIntegrate(benchmark::State& state)
{
    BenchFile::Get();
    std::vector<Object*> loaded;
    for (auto _ : state)
    {
        std::unique_ptr<PathNamePersistentManager> manager(new PathNamePersistentManager(2));
        std::vector<SInt32> localIdentifiers;
        std::vector<SInt32> instanceIDs;
        // Runs on the calling thread, with no thread started here, and fills instanceIDs for the
        // lookup below.
        manager->LoadFileCompletelyThreaded(kFileName, localIdentifiers, instanceIDs, -1, true);
        manager->IntegrateAllThreadedObjects();
        state.PauseTiming();
        // Turning IDs into pointers serves only the clean-up, so it waits until the timer is
        // paused.
        for (SInt32 instanceID : instanceIDs)
            loaded.push_back(Object::IDToPointer(instanceID));
        DestroyLoaded(manager, loaded);
        state.ResumeTiming();
    }
    ReportThroughput(state);
}
BENCHMARK(BM_LoadFileCompletelyThenIntegrate)->Unit(benchmark::kMillisecond);

} // namespace
