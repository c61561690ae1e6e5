// Damaged scenes built by the data tool and loaded through the persistent
// manager: whatever a file claims about its game objects and transforms,
// loading repairs it, and querying, path lookup, cloning and destroying the
// result then touch no freed memory (the sanitizer build checks that).

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/RepairReport.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <cstdlib>
#include <functional>

void BindDataToolTestDoubles()
{
}

namespace
{

// The data tool's classes are bound and the registry built by the fixture;
// the rest of the engine's start-up follows once.
void FinishEngineStartup()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    InitializeMessageIdentifiers();
    ManagerContextInitializeClasses(GetManagerContext());
    RegisterDefaultTagsAndLayerMasks();
    SetAddComponentFunction(&AddComponentAndLogFailure);
    InitializeEngineGraphics();
}

const char* const kPose = R"("m_LocalRotation": {"x": 0, "y": 0, "z": 0, "w": 1},
                             "m_LocalPosition": {"x": 1, "y": 2, "z": 3},
                             "m_LocalScale": {"x": 1, "y": 1, "z": 1})";

std::string GameObjectSource(const char* name, int id, const std::string& components)
{
    return std::string(R"({"name": ")") + name + R"(", "class": "GameObject", "id": )" + std::to_string(id) +
           R"(, "fields": {"m_Name": ")" + name + R"(", "m_IsActive": true, "m_Tag": 5, "m_Component": [)" +
           components + "]}}";
}

std::string TransformSource(const char* name, int id, const char* gameObject, const char* father,
                             const char* children)
{
    return std::string(R"({"name": ")") + name + R"(", "class": "Transform", "id": )" + std::to_string(id) +
           R"(, "fields": {"m_GameObject": )" + gameObject + ", \"m_Father\": " + father +
           ", \"m_Children\": [" + children + "], " + kPose + "}}";
}

std::string ComponentSource(const char* name, int id, const char* gameObject)
{
    return std::string(R"({"name": ")") + name + R"(", "class": "Component", "id": )" + std::to_string(id) +
           R"(, "fields": {"m_GameObject": )" + gameObject + "}}";
}

// Each scene is its own file: a path once loaded keeps its identifiers bound.
std::string Scene(const std::vector<std::string>& objects)
{
    static int s_SceneCount = 0;
    std::string text = R"({"output": "scene)" + std::to_string(s_SceneCount++) + R"(.assets", "objects": [)";
    for (size_t i = 0; i < objects.size(); ++i)
        text += (i == 0 ? "" : ", ") + objects[i];
    return text + "]}";
}

struct DamagedScene
{
    const char* name;
    std::string source;
    // What loading must report.
    const char* repairMessage;
};

std::vector<DamagedScene> DamagedScenes()
{
    return {
        {"a plain component listed as the Transform",
         Scene({GameObjectSource("Root", 1, R"({"first": 4, "second": "Plain"})"),
                ComponentSource("Plain", 2, R"("Root")")}),
         "Component Component is listed as Transform. Correcting it!"},
        {"a child transform without a game object",
         Scene({GameObjectSource("Root", 1, R"({"first": 4, "second": "RootTransform"})"),
                TransformSource("RootTransform", 2, R"("Root")", "null", R"("Bare")"),
                TransformSource("Bare", 3, "null", R"("RootTransform")", "")}),
         nullptr},
        {"a child transform its game object does not list",
         Scene({GameObjectSource("Root", 1, R"({"first": 4, "second": "RootTransform"})"),
                TransformSource("RootTransform", 2, R"("Root")", "null", R"("Unlisted")"),
                TransformSource("Unlisted", 3, R"("Root")", R"("RootTransform")", "")}),
         "The Transform component is not listed by its game object 'Root'. Detaching it!"},
        {"a second transform, child of the first",
         Scene({GameObjectSource("Root", 1,
                                 R"({"first": 4, "second": "RootTransform"}, {"first": 4, "second": "Inner"})"),
                TransformSource("RootTransform", 2, R"("Root")", "null", R"("Inner")"),
                TransformSource("Inner", 3, R"("Root")", R"("RootTransform")", "")}),
         "A game object can only have one Transform. Removing the extra one!"},
        {"a component listed twice",
         Scene({GameObjectSource("Root", 1,
                                 R"({"first": 4, "second": "RootTransform"}, {"first": 2, "second": "Extra"},
                                    {"first": 2, "second": "Extra"})"),
                TransformSource("RootTransform", 2, R"("Root")", "null", ""), ComponentSource("Extra", 3, R"("Root")")}),
         "Component Component is listed more than once. Removing the repeat!"},
    };
}

class DamagedSceneTest : public DataToolTest
{
protected:
    void SetUp() override
    {
        DataToolTest::SetUp();
        FinishEngineStartup();
    }
};

// Every component a game object lists is its own, once, under its own class,
// and its one Transform is a real one.
void ExpectRepaired(GameObject& gameObject, const char* scene)
{
    int transforms = 0;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentPtrAtIndex(i);
        ASSERT_NE(nullptr, component) << scene;
        EXPECT_EQ(component->GetClassIDVirtual(), gameObject.GetComponentClassIDAtIndex(i)) << scene;
        EXPECT_EQ(&gameObject, component->GetGameObject()) << scene;
        EXPECT_EQ(i, gameObject.GetComponentIndex(component)) << scene;
        transforms += gameObject.GetComponentClassIDAtIndex(i) == ClassID(Transform) ? 1 : 0;
    }
    EXPECT_EQ(1, transforms) << scene;
    Transform* transform = gameObject.QueryComponent<Transform>();
    ASSERT_NE(nullptr, transform) << scene;
    EXPECT_EQ(ClassID(Transform), transform->GetClassIDVirtual()) << scene;
}

TEST_F(DamagedSceneTest, LoadedDamagedScenesAreRepairedAndSurviveQueriesClonesAndDestruction)
{
    std::vector<DamagedScene> scenes = DamagedScenes();
    for (size_t index = 0; index < scenes.size(); ++index)
    {
        const DamagedScene& scene = scenes[index];
        const std::string path = "scene" + std::to_string(index) + ".assets";
        ASSERT_TRUE(Build({{"scene.json", scene.source}})) << scene.name << ": " << ::testing::PrintToString(m_Errors);
        LogCapture log;
        GameObject* root = LoadAs<GameObject>(path, 1);
        ASSERT_NE(nullptr, root) << scene.name;
        // The other objects of the file load too, as a scene load would.
        std::vector<int> loadedIDs;
        for (SInt32 id = 1; id <= 3; ++id)
        {
            if (Object* object = Load(path, id))
                loadedIDs.push_back(object->GetInstanceID());
        }
        if (scene.repairMessage != nullptr)
        {
            EXPECT_TRUE(log.Contains(scene.repairMessage)) << scene.name;
        }
        ExpectRepaired(*root, scene.name);

        EXPECT_EQ(root->QueryComponent<Transform>(), FindActiveTransformWithPath("/Root")) << scene.name;
        EXPECT_EQ(nullptr, root->QueryComponent<Transform>()->FindRelativeTransformWithPath("Bare")) << scene.name;

        GameObject* copy = dynamic_pptr_cast<GameObject>(Instantiate(*root));
        ASSERT_NE(nullptr, copy) << scene.name;
        ExpectRepaired(*copy, scene.name);
        DestroyObjectHighLevel(copy);
        DestroyObjectHighLevel(root);

        // What survives the game object (a bare or unlisted transform) keeps no link to it.
        for (int instanceID : loadedIDs)
        {
            Transform* survivor = dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
            if (survivor == nullptr)
                continue;
            EXPECT_EQ(nullptr, survivor->GetParent()) << scene.name;
            EXPECT_EQ(nullptr, survivor->GetGameObject()) << scene.name;
        }
        DestroyStoredObjects();
        Manager().UnloadStream(path);
    }
}


// ---- Stored hierarchies of every shape -------------------------------------------------------------

// 200,000 stored game objects per shape, far beyond what a recursion per
// object or a cost of depth times count could load in a test's time; under
// a sanitizer, whose loads cost several times more, 20,000.
// KESTROM_STORED_OBJECTS sets another size by hand (a million each:
// docs/benchmarks/stored-hierarchies.md).
int StoredObjects()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const int kInCI = 20000;
#else
    const int kInCI = 200000;
#endif
    const char* size = std::getenv("KESTROM_STORED_OBJECTS");
    const int chosen = size != nullptr ? std::atoi(size) : 0;
    return chosen > 0 ? chosen : kInCI;
}

const int kStoredObjects = StoredObjects();

int ChainLength(Transform* transform)
{
    int length = 0;
    for (; transform != nullptr; transform = transform->GetChild(0))
        ++length;
    return length;
}

Transform& TransformOf(SInt32 instanceID)
{
    return *dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
}

// Hierarchies built live, as scripts build them, written to files through the
// persistent manager and loaded as the player loads a level: read on the
// loading thread's path, then integrated and repaired as one batch. Links a
// damaged file would hold are written into a transform before its file is.
class StoredHierarchyTest : public DamagedSceneTest
{
public:
    // A game object with a Transform under father (local height y); its
    // game object and transform take the next two places of the current file.
    Transform& NewLink(Transform* father, float y)
    {
        GameObject* gameObject = CreateGameObject("Link", "Transform", nullptr);
        Transform& transform = *gameObject->QueryComponent<Transform>();
        transform.SetLocalPosition(Vector3f(0.0f, y, 0.0f));
        if (father != nullptr)
            transform.SetParent(father, kLocalPoseStays);
        m_Files.back().second.push_back(gameObject->GetInstanceID());
        m_Files.back().second.push_back(transform.GetInstanceID());
        return transform;
    }

    // A chain of the given levels; its root.
    Transform& NewChain(Transform* father, int levels)
    {
        Transform& root = NewLink(father, 0.0f);
        Transform* last = &root;
        for (int level = 1; level < levels; ++level)
            last = &NewLink(last, 1.0f);
        return root;
    }

    // The links made from now on go to path.
    void StartFile(const std::string& path) { m_Files.emplace_back(path, std::vector<int>()); }

    // Stored links of transform replaced, as a damaged file holds them; the
    // live ones come back once the files are written.
    void StoreLinks(Transform& transform, const std::vector<int>& childIDs, int fatherID)
    {
        std::vector<UInt8> bytes;
        WriteObjectToVector(transform, bytes);
        m_Restore.emplace_back(transform.GetInstanceID(), bytes);
        // The game object reference and the pose come first; the child list and the father last.
        bytes.resize(8 + 40);
        auto append = [&bytes](SInt32 value)
        {
            const UInt8* raw = reinterpret_cast<const UInt8*>(&value);
            bytes.insert(bytes.end(), raw, raw + sizeof(value));
        };
        append(SInt32(childIDs.size()));
        for (int child : childIDs)
        {
            append(child);
            append(0);
        }
        append(fatherID);
        append(0);
        ReadObjectFromVector(transform, bytes);
    }

    // Writes every file started, all placed before any is written so that
    // the links between them are kept, then destroys the live objects.
    void WriteFiles()
    {
        for (const auto& file : m_Files)
        {
            for (size_t index = 0; index < file.second.size(); ++index)
                ASSERT_TRUE(Manager().MakeObjectPersistent(file.second[index], file.first, SInt32(index + 1)));
        }
        for (const auto& file : m_Files)
            ASSERT_TRUE(Manager().WriteFile(file.first));
        for (const auto& restore : m_Restore)
            ReadObjectFromVector(*Object::IDToPointer(restore.first), restore.second);
        for (const auto& restore : m_Restore)
            Object::IDToPointer(restore.first)->CheckConsistency();
        m_Restore.clear();
        std::vector<int> roots;
        for (const auto& file : m_Files)
        {
            for (int instanceID : file.second)
            {
                Manager().MakeObjectUnpersistent(instanceID, 0);
                Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
                if (transform != nullptr && transform->GetParent() == nullptr)
                    roots.push_back(transform->GetGameObject()->GetInstanceID());
            }
        }
        for (int root : roots)
            DestroyObjectHighLevel(Object::IDToPointer(root));
        m_Files.clear();
    }

    // Loads path as the player loads a level; the instance IDs by place in the file (from 1).
    std::vector<SInt32> LoadLevel(const std::string& path)
    {
        std::vector<SInt32> places;
        std::vector<SInt32> instanceIDs;
        EXPECT_EQ(0, Manager().LoadFileCompletelyThreaded(path, places, instanceIDs, -1, true));
        Manager().IntegrateAllThreadedObjects();
        std::vector<SInt32> byPlace(places.size() + 1, 0);
        for (size_t index = 0; index < places.size(); ++index)
        {
            if (places[index] > 0 && size_t(places[index]) < byPlace.size())
                byPlace[places[index]] = instanceIDs[index];
        }
        return byPlace;
    }

    // Destroys every hierarchy from its root (one by one, a chain's objects
    // would each tell the whole chain below), then whatever is left.
    void DestroyLoaded()
    {
        std::vector<int> transforms;
        Object::FindInstanceIDsOfType(ClassID(Transform), &transforms);
        std::vector<int> roots;
        for (int instanceID : transforms)
        {
            Transform* transform = dynamic_pptr_cast<Transform>(Object::IDToPointer(instanceID));
            if (transform->GetParent() == nullptr && transform->GetGameObject() != nullptr)
                roots.push_back(transform->GetGameObject()->GetInstanceID());
        }
        for (int root : roots)
            DestroyObjectHighLevel(Object::IDToPointer(root));
        DestroyStoredObjects();
    }

private:
    std::vector<std::pair<std::string, std::vector<int>>> m_Files;
    std::vector<std::pair<int, std::vector<UInt8>>> m_Restore;
};

struct StoredShape
{
    const char* name;
    // Builds and writes the shape's files; the level's path.
    std::function<std::string(StoredHierarchyTest&)> write;
    // Checks the loaded level (instance IDs by place in the file).
    std::function<void(const std::vector<SInt32>&)> check;
    // The errors the repairs log, each at most.
    int errors;
};

TEST_F(StoredHierarchyTest, StoredHierarchiesOfEveryShapeLoadRepairedInOneBatch)
{
    const int n = kStoredObjects;
    // The transforms' places: game objects at odd places, their transforms after them.
    auto transformAt = [](const std::vector<SInt32>& byPlace, int link) -> Transform&
    { return TransformOf(byPlace[size_t(2 * link + 2)]); };
    const StoredShape shapes[] = {
        {"a chain",
         [n](StoredHierarchyTest& test)
         {
             test.StartFile("chain.level");
             test.NewChain(nullptr, n);
             test.WriteFiles();
             return std::string("chain.level");
         },
         [n, transformAt](const std::vector<SInt32>& byPlace)
         {
             Transform& root = transformAt(byPlace, 0);
             EXPECT_EQ(nullptr, root.GetParent());
             EXPECT_EQ(n, ChainLength(&root));
             EXPECT_EQ(n - 1, transformAt(byPlace, n - 1).GetHierarchyDepth());
             EXPECT_FLOAT_EQ(float(n - 1), transformAt(byPlace, n - 1).GetPosition().y);
         },
         0},
        {"a father of every other game object",
         [n](StoredHierarchyTest& test)
         {
             test.StartFile("wide.level");
             Transform& father = test.NewLink(nullptr, 0.0f);
             for (int child = 1; child < n; ++child)
                 test.NewLink(&father, float(child));
             test.WriteFiles();
             return std::string("wide.level");
         },
         [n, transformAt](const std::vector<SInt32>& byPlace)
         {
             Transform& father = transformAt(byPlace, 0);
             ASSERT_EQ(n - 1, father.GetChildrenCount());
             // The stored order is the order scripts see.
             for (int child = 0; child < n - 1; child += n / 100)
                 EXPECT_EQ(&transformAt(byPlace, child + 1), father.GetChild(child));
         },
         0},
        {"a level whose transform lists the root of a chain in another file",
         [n](StoredHierarchyTest& test)
         {
             test.StartFile("referencing.level");
             Transform& level = test.NewLink(nullptr, 0.0f);
             test.StartFile("chain.assets");
             Transform& root = test.NewChain(nullptr, n);
             test.StoreLinks(level, {root.GetInstanceID()}, 0);
             test.WriteFiles();
             return std::string("referencing.level");
         },
         [n, transformAt](const std::vector<SInt32>& byPlace)
         {
             // The child is loaded, with its chain, and found to have no father: the entry goes.
             EXPECT_EQ(0, transformAt(byPlace, 0).GetChildrenCount());
             const int rootID = GetPersistentManager().GetInstanceIDFromPathAndFileID("chain.assets", 2);
             Transform* root = dynamic_pptr_cast<Transform>(Object::IDToPointer(rootID));
             ASSERT_NE(nullptr, root);
             EXPECT_EQ(nullptr, root->GetParent());
             EXPECT_EQ(n, ChainLength(root));
         },
         1},
        {"a chain whose root's father is its leaf",
         [n](StoredHierarchyTest& test)
         {
             test.StartFile("loop.level");
             Transform& root = test.NewChain(nullptr, n);
             Transform* leaf = &root;
             while (leaf->GetChildrenCount() > 0)
                 leaf = leaf->GetChild(0);
             test.StoreLinks(root, {root.GetChild(0)->GetInstanceID()}, leaf->GetInstanceID());
             test.WriteFiles();
             return std::string("loop.level");
         },
         [n, transformAt](const std::vector<SInt32>& byPlace)
         {
             Transform& root = transformAt(byPlace, 0);
             EXPECT_EQ(nullptr, root.GetParent());
             EXPECT_EQ(n, ChainLength(&root));
         },
         1},
        {"child lists that disagree with the fathers",
         [n](StoredHierarchyTest& test)
         {
             // One father lists each of its even children twice, none of
             // its odd ones, and every child of the other father.
             const int children = n / 4;
             test.StartFile("disagreeing.level");
             Transform& father = test.NewLink(nullptr, 0.0f);
             Transform& other = test.NewLink(nullptr, 0.0f);
             std::vector<Transform*> own;
             for (int child = 0; child < children; ++child)
                 own.push_back(&test.NewLink(&father, float(child)));
             std::vector<int> listed;
             for (int child = 0; child < children; child += 2)
                 listed.insert(listed.end(), 2, own[child]->GetInstanceID());
             for (int child = 0; child < children; ++child)
                 listed.push_back(test.NewLink(&other, float(child)).GetInstanceID());
             test.StoreLinks(father, listed, 0);
             test.WriteFiles();
             return std::string("disagreeing.level");
         },
         [n, transformAt](const std::vector<SInt32>& byPlace)
         {
             const int children = n / 4;
             Transform& father = transformAt(byPlace, 0);
             Transform& other = transformAt(byPlace, 1);
             ASSERT_EQ(children, father.GetChildrenCount());
             ASSERT_EQ(children, other.GetChildrenCount());
             // The listed ones keep their order; the unlisted follow in the order they were loaded.
             const int even = (children + 1) / 2;
             for (int child = 0; child < children; ++child)
             {
                 const int link = child < even ? 2 + 2 * child : 2 + 2 * (child - even) + 1;
                 ASSERT_EQ(&transformAt(byPlace, link), father.GetChild(child)) << child;
                 ASSERT_EQ(&father, father.GetChild(child)->GetParent());
             }
             EXPECT_EQ(&other, other.GetChild(children - 1)->GetParent());
         },
         2 * (RepairFaultCount::kDescribedFaults + 1)},
    };
    for (const StoredShape& shape : shapes)
    {
        SCOPED_TRACE(shape.name);
        const std::string path = shape.write(*this);
        LogCapture log;
        std::vector<SInt32> byPlace = LoadLevel(path);
        ASSERT_GE(byPlace.size(), 3u);
        shape.check(byPlace);
        EXPECT_LE(log.CountOfType(LogType_Error), shape.errors);
        if (shape.errors > 0)
        {
            EXPECT_GE(log.CountOfType(LogType_Error), 1);
        }
        DestroyLoaded();
    }
}

// A game object whose stored component list names its Transform over and
// over: one pass removes the repeats, and the log says so in a few lines.
TEST_F(StoredHierarchyTest, AComponentListRepeatingItsTransformLoadsWithOneTransform)
{
    std::string components;
    components.reserve(size_t(kStoredObjects) * 32);
    for (int repeat = 0; repeat < kStoredObjects; ++repeat)
        components += std::string(repeat == 0 ? "" : ", ") + R"({"first": 4, "second": "RootTransform"})";
    ASSERT_TRUE(Build({{"repeats.json",
                        R"({"output": "repeats.level", "objects": [)" + GameObjectSource("Root", 1, components) + ", " +
                            TransformSource("RootTransform", 2, R"("Root")", "null", "") + "]}"}}))
        << ::testing::PrintToString(m_Errors);
    LogCapture log;
    std::vector<SInt32> byPlace = LoadLevel("repeats.level");
    ASSERT_EQ(3u, byPlace.size());
    GameObject& root = *dynamic_pptr_cast<GameObject>(Object::IDToPointer(byPlace[1]));
    ExpectRepaired(root, "repeats");
    EXPECT_EQ(1, root.GetComponentCount());
    EXPECT_EQ(RepairFaultCount::kDescribedFaults, log.Count("Component Transform is listed more than once. Removing the repeat!"));
    EXPECT_EQ(RepairFaultCount::kDescribedFaults + 1, log.CountOfType(LogType_Error));
    DestroyLoaded();
}

} // namespace
