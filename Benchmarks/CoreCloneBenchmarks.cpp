// Cloning a prefab-sized hierarchy: 50 game objects on three levels (a root,
// 7 children, 6 grandchildren under each), each with its Transform. One
// iteration clones and wakes the whole hierarchy; destroying the copy and
// the per-frame reset of the scratch memory are left out of the timing.

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Allocator.h"
#include "Runtime/Utilities/CloneObject.h"

#include <benchmark/benchmark.h>

namespace
{

// One root, 7 children and 7 * 6 grandchildren make 50; the benchmark's name states that total, so
// change them together.
const int kChildCount = 7;
const int kGrandchildrenPerChild = 6;

// Builds one awake, active game object with a Transform. The component is added before Activate,
// and the local position is set after SetParent so that the final value is relative to the father,
// whatever parenting does to it.
GameObject* MakeGameObject(const char* name, Transform* father)
{
    GameObject* gameObject = static_cast<GameObject*>(Object::Produce(ClassID(GameObject), 0, nullptr, CreateNormal));
    gameObject->Reset();
    gameObject->SetName(name);
    gameObject->AwakeFromLoad(kAwakeFromCreate);
    Transform* transform = static_cast<Transform*>(Object::Produce(ClassID(Transform), 0, nullptr, CreateNormal));
    transform->Reset();
    gameObject->AddComponentInternal(transform);
    gameObject->Activate();
    if (father != nullptr)
        transform->SetParent(father);
    transform->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    return gameObject;
}

// Built on the first call and kept for the rest of the process, so repeated runs clone the same
// hierarchy. Engine start-up sits here for the same reason: it happens once, before the first
// object is made.
GameObject& Prefab()
{
    static GameObject* s_Root = nullptr;
    if (s_Root == nullptr)
    {
        InitializeEngine();
        InitializeEngineGraphics();
        s_Root = MakeGameObject("Root", nullptr);
        Transform* root = s_Root->QueryComponent<Transform>();
        for (int i = 0; i < kChildCount; ++i)
        {
            Transform* child = MakeGameObject("Child", root)->QueryComponent<Transform>();
            for (int j = 0; j < kGrandchildrenPerChild; ++j)
                MakeGameObject("Grandchild", child);
        }
    }
    return *s_Root;
}

// The second half of each pair is the copy's ID; the prefab's own is left alone. Components are
// detached from every copied game object first, so the second pass can delete objects in table
// order without a game object still listing a deleted component.
void DestroyCopies(const InstanceIDRemapTable& table)
{
    for (const std::pair<SInt32, SInt32>& pair : table)
    {
        // Entries for copied Transforms give null here and are passed over.
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(pair.second));
        while (gameObject != nullptr && gameObject->GetComponentCount() > 0)
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
    }
    for (const std::pair<SInt32, SInt32>& pair : table)
        DestroySingleObject(Object::IDToPointer(pair.second));
}

void BM_CloneHierarchyOf50GameObjects(benchmark::State& state)
{
    GameObject& prefab = Prefab();
    InstanceIDRemapTable table;
    for (auto _ : state)
    {
        Object* copy = CloneObject(prefab, table);
        SetCloneName(*copy);
        // Waking comes last, when the hierarchy is complete and the copy has its final name.
        AwakeAndActivateClonedObjects(table);
        benchmark::DoNotOptimize(copy);

        state.PauseTiming();
        // The copies are destroyed while the table still describes them, and the scratch memory is
        // reset afterwards.
        DestroyCopies(table);
        GetTemporaryBlockAllocator().Reset(false);
        state.ResumeTiming();
    }
    // Game objects and Transforms both count, so 100 is expected for the 50 game objects.
    state.counters["objects"] = double(table.size());
}
BENCHMARK(BM_CloneHierarchyOf50GameObjects)->Unit(benchmark::kMicrosecond);

} // namespace
