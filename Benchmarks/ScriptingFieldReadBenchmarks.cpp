// Reading 1,000 script components of ten plain fields (the field loop over
// the script class, values in place in the managed objects), against the
// baseline of 1,000 engine objects whose one Transfer routine reads the same
// stored bytes into C++ members.

#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Times the same stored bytes being read into two lists of objects, one of script components and
// one of C++ objects. ReadScene builds both lists on first use and stores the first object of
// each. ReadAll then picks a list through a member pointer and reads the script's bytes into each
// object in it. The comparison holds only while both kinds store identical bytes, so both
// benchmarks skip when they differ.
const int kObjectCount = 1000;

constexpr int ClassID_TenFieldBehaviour = ClassID(Behaviour);

// The engine form of the TenFields script component: the same base fields
// and ten members in the script's order.
class TenFieldBehaviour : public Behaviour
{
    DECLARE_OBJECT_CLASS(TenFieldBehaviour, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    TenFieldBehaviour(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}

    PPtr<MonoScript> m_Script;
    std::string m_Name;
    // The starting values end up in the stored bytes, so they must equal the script's own: 1 to 5
    // in the ints, then 1 to 5 in the floats. A different value on one side alone makes IsReady
    // false.
    SInt32 i0 = 1, i1 = 2, i2 = 3, i3 = 4, i4 = 5;
    float f0 = 1, f1 = 2, f2 = 3, f3 = 4, f4 = 5;

protected:
    ~TenFieldBehaviour() override {}
};

} // namespace

// The call order is the byte order and has to follow the script component's: base fields, script
// reference, name, ints, floats. Swapping i0 and i1, say, would store 2 before 1 and stop both
// benchmarks.
template <class TransferFunction>
void TenFieldBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Script);
    TRANSFER(m_Name);
    TRANSFER(i0);
    TRANSFER(i1);
    TRANSFER(i2);
    TRANSFER(i3);
    TRANSFER(i4);
    TRANSFER(f0);
    TRANSFER(f1);
    TRANSFER(f2);
    TRANSFER(f3);
    TRANSFER(f4);
}

IMPLEMENT_OBJECT_SERIALIZE(TenFieldBehaviour)

namespace
{

class ReadScene
{
public:
    static ReadScene& Get()
    {
        static ReadScene s_Scene;
        return s_Scene;
    }

    // Both buffers stay empty when the constructor returns early, and two empty buffers compare
    // equal, hence the separate test for emptiness.
    bool IsReady() const { return !m_Stored.empty() && m_Stored == m_EngineStored; }

    std::vector<Object*> scripts;
    std::vector<Object*> engineObjects;
    std::vector<UInt8> m_Stored;
    std::vector<UInt8> m_EngineStored;

private:
    ReadScene()
    {
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        InitializeEngineGraphics();
        runtime.LoadedManager();
        MonoScript* script = static_cast<MonoScript*>(Object::Produce(ClassID(MonoScript), 0, nullptr, CreateNormal));
        script->SetClass("TenFields", "ScriptingTests", kTestScriptsAssembly);
        script->AwakeFromLoad(kAwakeFromCreate);
        for (int i = 0; i < kObjectCount; ++i)
        {
            auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(ClassID(MonoBehaviour), 0, nullptr, CreateNormal));
            behaviour->SetScript(PPtr<MonoScript>(script));
            scripts.push_back(behaviour);
            auto* engineObject = static_cast<TenFieldBehaviour*>(
                ProduceObject<TenFieldBehaviour>(&GetKestromDefaultAllocator(), CreateNormal));
            // The reference is part of the stored bytes, so it must name the same script as the
            // components do.
            engineObject->m_Script = PPtr<MonoScript>(script);
            engineObjects.push_back(engineObject);
        }
        // With no managed instance there is nothing to compare; leaving here keeps both buffers
        // empty, which IsReady reports as not ready.
        if (static_cast<MonoBehaviour*>(scripts[0])->GetInstance() == nullptr)
            return;
        WriteObjectToVector(*scripts[0], m_Stored);
        WriteObjectToVector(*engineObjects[0], m_EngineStored);
    }
};

void ReadAll(benchmark::State& state, std::vector<Object*> ReadScene::*objects)
{
    // The first call builds the scene, before the timed loop starts.
    ReadScene& scene = ReadScene::Get();
    if (!scene.IsReady())
    {
        state.SkipWithError("The script components and the engine objects do not store the same bytes");
        return;
    }
    for (auto _ : state)
    {
        for (Object* object : scene.*objects)
            ReadObjectFromVector(*object, scene.m_Stored);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

void BM_ReadScriptComponentsOfTenFields(benchmark::State& state)
{
    ReadAll(state, &ReadScene::scripts);
}
BENCHMARK(BM_ReadScriptComponentsOfTenFields)->Unit(benchmark::kMicrosecond);

void BM_ReadEngineObjectsOfTheSameBytes_Baseline(benchmark::State& state)
{
    ReadAll(state, &ReadScene::engineObjects);
}
BENCHMARK(BM_ReadEngineObjectsOfTheSameBytes_Baseline)->Unit(benchmark::kMicrosecond);

} // namespace
