// Asset garbage collection on a started player: run-time materials and
// renderers from the doubles, stored assets from the fixture's files, and a
// scripting backend whose "managed heap" keeps only the wrappers a test says
// scripts hold.

#include "Tests/Runtime/Misc/PlayerTestSupport.h"

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <functional>
#include <map>
#include <memory>
#include <set>

// This type sits outside the unnamed namespace because the backend interface refers to it by this
// name. Inside, it would be a different type and the overrides below would not match. The flag
// records whether the last native pointer set on the wrapper was non-null.
struct ScriptingObject
{
    bool pointsAtNativeObject = false;
};

namespace
{

// Handles over plain wrappers; a collection drops what scripts do not hold.
class FakeWrapperBackend : public ScriptingWrapperBackend
{
public:
    uint32_t NewPinnedHandle(ScriptingObject* wrapper) override { return NewHandle(wrapper, false); }
    uint32_t NewWeakHandle(ScriptingObject* wrapper) override { return NewHandle(wrapper, true); }
    // Null has two causes: the handle is unknown or freed, or it is weak and a collection has
    // dropped its target.
    ScriptingObject* GetHandleTarget(uint32_t handle) override
    {
        std::map<uint32_t, Handle>::iterator found = m_Handles.find(handle);
        return found != m_Handles.end() ? found->second.target : nullptr;
    }
    void FreeHandle(uint32_t handle) override { m_Handles.erase(handle); }
    void SetNativeObjectPointer(ScriptingObject* wrapper, Object* object) override
    {
        wrapper->pointsAtNativeObject = object != nullptr;
    }

    // A weak handle loses its target unless the wrapper is in heldByScripts; a pinned one keeps
    // it. The entry itself stays in the map, so the handle number remains known until FreeHandle.
    void Collect()
    {
        for (std::pair<const uint32_t, Handle>& entry : m_Handles)
        {
            if (entry.second.weak && heldByScripts.count(entry.second.target) == 0)
                entry.second.target = nullptr;
        }
    }

    // The test fills this set by hand to play the part of script references. The wrappers are not
    // owned here.
    std::set<ScriptingObject*> heldByScripts;

private:
    struct Handle
    {
        ScriptingObject* target;
        bool weak;
    };
    uint32_t NewHandle(ScriptingObject* wrapper, bool weak)
    {
        // The counter goes up before it is used, so the first handle is 1 and 0 is left free to
        // mean no handle.
        m_Handles[++m_NextHandle] = {wrapper, weak};
        return m_NextHandle;
    }
    std::map<uint32_t, Handle> m_Handles;
    uint32_t m_NextHandle = 0;
};

// The collectManagedHeap hook captures nothing and reaches the backend through this pointer. SetUp
// sets it and TearDown clears it.
FakeWrapperBackend* s_Backend = nullptr;

// A stored asset of the fixture's shared-assets files, loaded.
Object* LoadStored(const char* path, SInt32 localIdentifier)
{
    // The path and the identifier inside the file are turned into an instance ID first. Following
    // the PPtr then loads the object if it is not in memory yet.
    return PPtr<Object>::FromInstanceID(GetPersistentManager().GetInstanceIDFromPathAndFileID(path, localIdentifier));
}

// A run-time material (nothing can load it again once it is gone).
TestMaterial* MakeMaterial(Object* texture)
{
    TestMaterial* material = static_cast<TestMaterial*>(Object::Produce(ClassID_TestMaterial, 0, nullptr, CreateNormal));
    // The reference may be null or point at another material. The cycle cases rely on this: they
    // make the first material with null and close the loop afterwards.
    material->m_Texture = texture;
    return material;
}

GameObject* MakeSceneObjectUsing(Object* material)
{
    GameObject* gameObject = CreateGameObject("Scene object", "Transform", nullptr);
    // Nothing but this renderer ties the material to the scene, so the material's fate shows
    // whether references of live components are followed.
    TestRenderer* renderer = static_cast<TestRenderer*>(AddComponent(*gameObject, ClassID_TestRenderer, nullptr, nullptr));
    renderer->m_Material = material;
    return gameObject;
}

UntrackedHolder* MakeKeptUntrackedHolder(Object* held)
{
    UntrackedHolder* holder = static_cast<UntrackedHolder*>(Object::Produce(ClassID_UntrackedHolder, 0, nullptr, CreateNormal));
    holder->m_Held.push_back(held);
    // The flag keeps the holder itself alive. A case using it therefore tests what becomes of the
    // held object and not of the holder.
    holder->SetHideFlags(4);
    return holder;
}

class GarbageCollectionTest : public PlayerTest
{
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The level is loaded before the backend is installed, so wrapper calls reach the fake
        // from the test's own part onwards.
        StartPlayerWithFirstLevel();
        m_Backend.reset(new FakeWrapperBackend());
        s_Backend = m_Backend.get();
        SetScriptingWrapperBackend(s_Backend);
        GetPlayerSeams().scripting.collectManagedHeap = []() { s_Backend->Collect(); };
    }

    void TearDown() override
    {
        // The base class tears down first, while the backend is still registered, so that wrapper
        // handles can still be released through it. Only then are the two pointers to it cleared;
        // the fixture frees the backend itself later.
        PlayerTest::TearDown();
        SetScriptingWrapperBackend(nullptr);
        s_Backend = nullptr;
    }

    std::unique_ptr<FakeWrapperBackend> m_Backend;
};

// One collection over a small web of objects: which of them stay loaded.
typedef std::map<std::string, int> NamedObjects;
// A case is a recipe and an expected outcome. Each object named by build but missing from
// survivors is expected to be gone, so an empty set means that the whole web goes.
struct CollectionCase
{
    // It becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // Builds the web; names the objects whose fate the case checks.
    std::function<void(NamedObjects& objects)> build;
    std::set<std::string> survivors;
};

class CollectionCaseTest : public GarbageCollectionTest, public testing::WithParamInterface<CollectionCase>
{
};

TEST_P(CollectionCaseTest, KeepsWhatLiveObjectsReachAndEveryReferenceStillResolves)
{
    NamedObjects objects;
    // The web is built here and not in the table, because the table is filled before the player
    // and its files are ready.
    GetParam().build(objects);

    GarbageCollectSharedAssets(true);

    for (const std::pair<const std::string, int>& object : objects)
    {
        // The lookup by ID does not load anything, so null means that the object is no longer in
        // memory.
        bool alive = Object::IDToPointer(object.second) != nullptr;
        EXPECT_EQ(GetParam().survivors.count(object.first) != 0, alive) << object.first;
    }
    // Whatever stayed must not refer to something that can no longer be found. An asset that can
    // be read again from its file does not count as lost.
    EXPECT_EQ(std::vector<std::string>(), FindUnresolvedReferences());
}

const CollectionCase kCollectionCases[] = {
    {"AScenesRendererKeepsItsMaterialAndTexture",
     [](NamedObjects& objects) {
         Object* texture = LoadStored("sharedassets0.assets", 3);
         TestMaterial* material = MakeMaterial(texture);
         MakeSceneObjectUsing(material);
         objects = {{"material", material->GetInstanceID()}, {"texture", texture->GetInstanceID()}};
     },
     {"material", "texture"}},
    {"AChainNothingUsesGoes",
     [](NamedObjects& objects) {
         Object* texture = LoadStored("sharedassets0.assets", 3);
         TestMaterial* material = MakeMaterial(texture);
         objects = {{"material", material->GetInstanceID()}, {"texture", texture->GetInstanceID()}};
     },
     {}},
    {"ACycleNothingUsesGoes",
     [](NamedObjects& objects) {
         // Each material is referenced by the other, so counting references would keep both for
         // ever. They go because no live object leads to them.
         TestMaterial* first = MakeMaterial(nullptr);
         TestMaterial* second = MakeMaterial(first);
         first->m_Texture = second;
         objects = {{"first", first->GetInstanceID()}, {"second", second->GetInstanceID()}};
     },
     {}},
    {"ACycleTheSceneUsesStays",
     [](NamedObjects& objects) {
         TestMaterial* first = MakeMaterial(nullptr);
         TestMaterial* second = MakeMaterial(first);
         first->m_Texture = second;
         // The scene uses the second material alone; the first stays because the second refers to
         // it. The walk must also stop when it comes round to an object already marked.
         MakeSceneObjectUsing(second);
         objects = {{"first", first->GetInstanceID()}, {"second", second->GetInstanceID()}};
     },
     {"first", "second"}},
    {"HideFlagFourKeepsAnObjectAndWhatItReferences",
     [](NamedObjects& objects) {
         Object* texture = LoadStored("sharedassets0.assets", 3);
         TestMaterial* material = MakeMaterial(texture);
         material->SetHideFlags(4);
         objects = {{"material", material->GetInstanceID()}, {"texture", texture->GetInstanceID()}};
     },
     {"material", "texture"}},
    // The stored asset can be read again when the reference is followed.
    {"AnUntrackedHolderDoesNotKeepAStoredAsset",
     [](NamedObjects& objects) {
         Object* texture = LoadStored("sharedassets0.assets", 3);
         UntrackedHolder* holder = MakeKeptUntrackedHolder(texture);
         objects = {{"holder", holder->GetInstanceID()}, {"texture", texture->GetInstanceID()}};
     },
     {"holder"}},
    // Mended: a run-time object could never come back.
    {"AnUntrackedHolderKeepsARunTimeObjectAndWhatItReferences",
     [](NamedObjects& objects) {
         Object* texture = LoadStored("sharedassets0.assets", 3);
         TestMaterial* material = MakeMaterial(texture);
         UntrackedHolder* holder = MakeKeptUntrackedHolder(material);
         // The texture is a stored asset that the holder alone would not save, as the case above
         // shows. It stays here because the material is kept, and a kept object's references are
         // followed.
         objects = {{"holder", holder->GetInstanceID()},
                    {"material", material->GetInstanceID()},
                    {"texture", texture->GetInstanceID()}};
     },
     {"holder", "material", "texture"}},
    {"AnUnusedPrefabGoesWithItsComponents",
     [](NamedObjects& objects) {
         // The prefab is a game object read from a file, which sets it apart from the one made at
         // run time in the next case. Its component has to go along with it.
         GameObject* prefab = dynamic_pptr_cast<GameObject>(LoadStored("sharedassets1.assets", 1));
         objects = {{"prefab", prefab->GetInstanceID()},
                    {"transform", prefab->GetComponentPtrAtIndex(0)->GetInstanceID()}};
     },
     {}},
    {"AGameObjectMadeAtRunTimeIsNeverCollected",
     [](NamedObjects& objects) {
         GameObject* gameObject = CreateGameObject("Loose", "Transform", nullptr);
         // The object is inactive and nothing refers to it, so neither being active nor being used
         // can be what saves it.
         gameObject->Deactivate(kNormalDeactivate);
         objects = {{"game object", gameObject->GetInstanceID()}};
     },
     {"game object"}},
};

INSTANTIATE_TEST_SUITE_P(Collection, CollectionCaseTest, testing::ValuesIn(kCollectionCases),
                         [](const testing::TestParamInfo<CollectionCase>& info) { return info.param.name; });

// The line the collection prints first, by itself.
std::string CollectAndReadCountLine()
{
    // The console has to be open while the output is captured, and it is muted again before
    // returning.
    SetConsoleMuted(false);
    testing::internal::CaptureStdout();
    GarbageCollectSharedAssets(true);
    std::string printed = testing::internal::GetCapturedStdout();
    SetConsoleMuted(true);
    // The printed line begins with a newline, so the search for its end starts at index 1. For
    // "\nAB\nmore" the newline is found at 3 and the first 4 characters are returned, both
    // newlines included.
    return printed.substr(0, printed.find('\n', 1) + 1);
}

TEST_F(GarbageCollectionTest, TheCountLineTellsHowManyObjectsWent)
{
    // What the first level left unused goes first.
    GarbageCollectSharedAssets(true);
    // The count is taken after a first collection, so anything that goes later was made by this
    // test.
    size_t liveBefore = Object::GetLiveObjectCount();
    // This adds two objects, a material and the texture it refers to, and nothing uses either. The
    // first collection should report 2 and come back to the earlier count; the second finds
    // nothing left and reports 0.
    MakeMaterial(LoadStored("sharedassets0.assets", 3));

    std::string first = CollectAndReadCountLine();
    std::string second = CollectAndReadCountLine();

    EXPECT_EQ(FormatString("\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                           static_cast<int>(liveBefore)),
              first);
    EXPECT_EQ(FormatString("\nUnloading 0 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                           static_cast<int>(liveBefore)),
              second);
}

// The first flag says whether the fake heap keeps the wrapper, the second whether the collection
// takes script references into account. The asset survives when both are true.
struct ScriptReferenceCase
{
    const char* name;
    bool heldByScript;
    bool markObjectsReferencedFromScripts;
    bool survives;
};

class ScriptReferenceTest : public GarbageCollectionTest, public testing::WithParamInterface<ScriptReferenceCase>
{
};

TEST_P(ScriptReferenceTest, AnAssetOnlyAScriptHoldsStaysWhenScriptsCount)
{
    const ScriptReferenceCase& row = GetParam();
    ScriptingObject wrapper;
    TestMaterial* material = MakeMaterial(nullptr);
    // The material has no user in the scene and no hide flag, so its wrapper is the one thing that
    // can keep it.
    material->SetCachedScriptingObject(&wrapper);
    int instanceID = material->GetInstanceID();
    // This has to happen before the collection, which asks the fake heap to drop the wrappers that
    // are not in the set.
    if (row.heldByScript)
        m_Backend->heldByScripts.insert(&wrapper);

    GarbageCollectSharedAssets(row.markObjectsReferencedFromScripts);

    EXPECT_EQ(row.survives, Object::IDToPointer(instanceID) != nullptr);
    // A deleted object's wrapper never points at freed memory.
    EXPECT_EQ(row.survives, wrapper.pointsAtNativeObject);
    // The wrapper lives on this function's stack, while a surviving material outlives the test
    // body. The link is cut before the wrapper goes out of scope.
    if (row.survives)
        material->SetCachedScriptingObject(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptReferenceTest,
                         testing::Values(ScriptReferenceCase{"HeldAndCounted", true, true, true},
                                         ScriptReferenceCase{"HeldButNotCounted", true, false, false},
                                         ScriptReferenceCase{"Dropped", false, true, false}),
                         [](const testing::TestParamInfo<ScriptReferenceCase>& info) { return info.param.name; });

// The notification hook has no captures, so its answer and its call count are kept in these two
// variables. They outlive a single pass, and the loop below sets both afresh.
bool s_ScriptLetsGo = false;
int s_UnloadNotifications = 0;

TEST_F(GarbageCollectionTest, AnUnusedScriptWithoutGameObjectGoesOnlyWhenTheScriptingHostLetsIt)
{
    GetPlayerSeams().scripting.notifyScriptUnload = [](Object&) {
        ++s_UnloadNotifications;
        return s_ScriptLetsGo;
    };
    // The first pass has the host refuse and the second has it agree, with a new script object
    // each time.
    for (bool letsGo : {false, true})
    {
        s_ScriptLetsGo = letsGo;
        s_UnloadNotifications = 0;
        Object* script = Object::Produce(ClassID_ScriptDouble, 0, nullptr, CreateNormal);
        int instanceID = script->GetInstanceID();

        GarbageCollectSharedAssets(true);

        // The host is asked once whatever it answers; a refusal is not followed by a second try in
        // the same collection.
        EXPECT_EQ(1, s_UnloadNotifications) << letsGo;
        EXPECT_EQ(!letsGo, Object::IDToPointer(instanceID) != nullptr) << letsGo;
        // A refused script is still loaded. Left alone, it would be offered again in the next
        // pass, and the count there would be 2 instead of 1.
        if (!letsGo)
            DestroySingleObject(script);
    }
}

} // namespace
