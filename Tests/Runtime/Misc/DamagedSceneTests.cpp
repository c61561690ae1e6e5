// Damaged scenes built by the data tool and loaded through the persistent
// manager: whatever a file claims about its game objects and transforms,
// loading repairs it, and querying, path lookup, cloning and destroying the
// result then touch no freed memory (the sanitizer build checks that).

#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CloneObject.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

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

} // namespace
