// The culling scene with precomputed visibility, on levels the data tool
// builds: binding of the static renderers at the first cull, cells that hide
// statics and dynamics, boxes that poke out, and data that is ignored or
// damaged.

#include <gmock/gmock.h>

#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/PVSTestEncoder.h"
#include "Tests/Runtime/GfxDevice/GLRecorder.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/PVSData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tools/DataTool/DataBuilder.h"

#include <filesystem>
#include <memory>
#include <set>

#include <stdlib.h>

using ::testing::UnorderedElementsAreArray;
using nlohmann::json;

namespace
{

// Statics R0, R1, R2 are PVS objects 0, 1, 2 (see TwoCellSource): R0 in the
// cell-0 half (x <= 0), R1 and R2 in cell 1's half, split by z. D is a
// dynamic renderer in object 0's region; P a dynamic one poking out of the bounds.
struct Placed
{
    const char* name;
    Vector3f position;
};
const Placed kRenderers[] = {{"R0", Vector3f(-5, 0, -5)}, {"R1", Vector3f(5, 0, -5)}, {"R2", Vector3f(5, 0, 5)},
                             {"D", Vector3f(-5, 0, 5)},   {"P", Vector3f(9.8f, 0, -5)}};

json RendererObjects(const Placed& placed)
{
    std::string name = placed.name;
    json gameObject = {{"name", name},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", name},
                         {"m_IsActive", true},
                         {"m_Component",
                          {{{"first", 4}, {"second", name + " transform"}}, {{"first", 23}, {"second", name + " renderer"}}}}}}};
    json transform = {{"name", name + " transform"},
                      {"class", "Transform"},
                      {"fields",
                       {{"m_GameObject", name},
                        {"m_LocalPosition", {{"x", placed.position.x}, {"y", placed.position.y}, {"z", placed.position.z}}},
                        {"m_LocalRotation", {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}}},
                        {"m_LocalScale", {{"x", 1}, {"y", 1}, {"z", 1}}}}}};
    json renderer = {{"name", name + " renderer"}, {"class", "MeshRenderer"}, {"fields", {{"m_GameObject", name}}}};
    return json::array({gameObject, transform, renderer});
}

class SceneLevelTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The level brings its own scene.
        SetManagerPtrInContext(ManagerContext::kScene, nullptr);
        char folderTemplate[] = "/tmp/kestrom-camera-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folderTemplate));
        m_Folder = folderTemplate;
        m_PreviousBasePath = GetBasePath();
        SetBasePath(m_Folder);
        m_Manager.reset(new PathNamePersistentManager(2));
    }

    void TearDown() override
    {
        {
            LogCapture quiet;
            for (int instanceID : m_LoadedIDs)
            {
                GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
                if (gameObject != nullptr)
                    DestroyGameObjectHierarchy(*gameObject);
            }
            SetManagerPtrInContext(ManagerContext::kScene, m_Scene);
            if (m_LevelScene != nullptr)
                DestroySingleObject(m_LevelScene);
            for (Kestrom::Scene* copy : m_SceneCopies)
                DestroySingleObject(copy);
        }
        m_Manager.reset();
        SetBasePath(m_PreviousBasePath);
        std::error_code error;
        std::filesystem::remove_all(m_Folder, error);
        CameraTest::TearDown();
    }

    // Builds a level of the five renderers and a scene with the data, loads
    // it as the level loader does and joins the renderers to the scene.
    // Copies past the first scene store the same data (the level's scene is
    // the first; the copies are destroyed with the level).
    void LoadLevel(const std::vector<uint8_t>& pvsData, const std::vector<std::string>& pvsObjects = {"R0", "R1", "R2"},
                   int sceneCopies = 1)
    {
        json objects = json::array();
        for (const Placed& placed : kRenderers)
        {
            for (const json& object : RendererObjects(placed))
                objects.push_back(object);
        }
        json rendererNames = json::array();
        for (const std::string& name : pvsObjects)
            rendererNames.push_back(name + " renderer");
        for (int copy = 0; copy < sceneCopies; ++copy)
            objects.push_back({{"name", copy == 0 ? std::string("Scene") : "Scene " + std::to_string(copy)},
                               {"class", "Scene"},
                               {"fields", {{"m_PVSData", pvsData}, {"m_PVSObjectsArray", rendererNames}}}});
        json level = {{"output", "level0"}, {"objects", objects}};
        DataBuilder builder;
        builder.AddSourceText("level0.json", level.dump());
        ASSERT_TRUE(builder.Build(m_Folder)) << (builder.GetErrors().empty() ? "" : builder.GetErrors()[0]);

        std::vector<SInt32> localIdentifiers, instanceIDs;
        ASSERT_EQ(0, m_Manager->LoadFileCompletelyThreaded("level0", localIdentifiers, instanceIDs, -1, false));
        m_Manager->IntegrateAllThreadedObjects();
        m_LoadedIDs.assign(instanceIDs.begin(), instanceIDs.end());
        for (int instanceID : m_LoadedIDs)
        {
            Object* object = Object::IDToPointer(instanceID);
            if (object != nullptr && object->GetClassIDVirtual() == ClassID(Scene))
            {
                Kestrom::Scene* scene = static_cast<Kestrom::Scene*>(object);
                if (m_LevelScene == nullptr)
                    m_LevelScene = scene;
                else
                    m_SceneCopies.push_back(scene);
            }
            if (TestRenderer* renderer = dynamic_pptr_cast<TestRenderer>(object))
                m_Renderers[renderer->GetName()] = renderer;
        }
        ASSERT_NE(nullptr, m_LevelScene);
        SetManagerPtrInContext(ManagerContext::kScene, m_LevelScene);
        Renderer::UpdateAllRenderers();
    }

    // The names of the renderers a camera at cameraPosition sees of the whole level.
    std::vector<std::string> VisibleFrom(const Vector3f& cameraPosition, bool usePVS = true)
    {
        Matrix4x4f worldToClip;
        worldToClip.SetOrtho(-20, 20, -20, 20, -20, 20);
        const float offsets[Culler::kLayerCount] = {};
        VisibleNodes visible;
        Culler culler;
        culler.Cull(cameraPosition, worldToClip, ~0u, offsets, visible, usePVS, ++m_Frame);
        std::vector<std::string> names;
        for (VisibleNode* node : visible)
            names.push_back(static_cast<Renderer*>(node->sceneNode->renderer)->GetName());
        return names;
    }

    Kestrom::Scene* m_LevelScene = nullptr;
    std::vector<Kestrom::Scene*> m_SceneCopies;
    std::map<std::string, TestRenderer*> m_Renderers;
    SInt16 m_Frame = 0;

private:
    std::unique_ptr<PathNamePersistentManager> m_Manager;
    std::string m_Folder;
    std::string m_PreviousBasePath;
    std::vector<int> m_LoadedIDs;
};

TEST_F(SceneLevelTest, StaticRenderersAreBoundAtTheFirstCull)
{
    LoadLevel(EncodePVS(TwoCellSource()));
    ASSERT_NE(nullptr, m_LevelScene->GetPVSData());
    EXPECT_EQ(0u, m_LevelScene->GetStaticNodeCount());
    EXPECT_EQ(5u, m_LevelScene->GetDynamicNodeCount());

    VisibleFrom(Vector3f(-1, 0, 0));
    EXPECT_EQ(3u, m_LevelScene->GetStaticNodeCount());
    EXPECT_EQ(2u, m_LevelScene->GetDynamicNodeCount());
    EXPECT_TRUE(m_LevelScene->IsStatic(m_Renderers["R2"]->GetSceneNode()));
    EXPECT_FALSE(m_LevelScene->IsStatic(m_Renderers["D"]->GetSceneNode()));
}

TEST_F(SceneLevelTest, TheCameraCellDecidesWhatIsSeen)
{
    LoadLevel(EncodePVS(TwoCellSource()));
    struct Case
    {
        const char* name;
        Vector3f camera;
        bool usePVS;
        std::vector<std::string> visible;
    } cases[] = {
        {"cell 0", Vector3f(-1, 0, 0), true, {"R0", "R2", "D", "P"}},
        {"cell 1", Vector3f(1, 0, 0), true, {"R1", "P"}},
        {"outside the bounds", Vector3f(50, 0, 0), true, {"R0", "R1", "R2", "D", "P"}},
        {"cell 1 without PVS", Vector3f(1, 0, 0), false, {"R0", "R1", "R2", "D", "P"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_THAT(VisibleFrom(test.camera, test.usePVS), UnorderedElementsAreArray(test.visible));
    }
}

// The data's trees are walked at every cull (the camera's cell, every
// dynamic box): the frame's cull meter is charged for those steps as for the
// entries, so cameras x a deep cell tree is stopped as cameras x renderers is.
TEST_F(SceneLevelTest, TheDataTreeWalksAreChargedToTheFramesCulls)
{
    const uint32_t count = 2000;
    LoadLevel(EncodePVS(HiddenChainSource(count)));
    GLRecorder gl;
    std::unique_ptr<GfxDevice> device(GfxDevice::Create());
    g_GfxDevice = device.get();
    device->BeginFrameStats(true);
    VisibleFrom(Vector3f(1, 0, 0));
    const int64_t culled = device->GetDrawBudget().GetFrameCulled();
    g_GfxDevice = nullptr;
    EXPECT_GE(culled, int64_t(count)) << "the camera's walk down the cell chain";
    // Five renderers, two dynamic boxes each cut at the step limit.
    EXPECT_LE(culled, int64_t(count + 5 + 2 * PVSData::kMaxBoxSteps));
}

// A level manager is not refused as a copy: each scene a file stores decodes
// its data, and a few bytes may stand for the largest matrix. The matrices
// come from the file's allowance: two of the largest fit, the third scene is
// refused with the file's one error, and so is the fourth, silently.
TEST_F(SceneLevelTest, ScenesOfOneFileDecodeTheirMatricesFromItsAllowance)
{
    const uint32_t side = 8192;
    ASSERT_EQ(kLoadByteAllowance, 2 * size_t(side) * side / 8) << "two of the largest matrices fill it";
    LogCapture log;
    LoadLevel(EncodeFullMatrixPVS(side), {}, 4);
    ASSERT_EQ(3u, m_SceneCopies.size());
    EXPECT_NE(nullptr, m_LevelScene->GetPVSData());
    EXPECT_NE(nullptr, m_SceneCopies[0]->GetPVSData());
    EXPECT_EQ(nullptr, m_SceneCopies[1]->GetPVSData());
    EXPECT_EQ(nullptr, m_SceneCopies[2]->GetPVSData());
    EXPECT_EQ(1, log.Count("larger than what is left of the file's allowance"));
    EXPECT_EQ(1, log.Count("Invalid precomputed visibility data"));
}

TEST_F(SceneLevelTest, ARowEntryOfMinusOneHidesStaticsAndDynamicsFullyInside)
{
    PVSTestSource source = TwoCellSource();
    source.cellRows = {-1, 1};
    LoadLevel(EncodePVS(source));
    EXPECT_THAT(VisibleFrom(Vector3f(-1, 0, 0)), UnorderedElementsAreArray({"P"}));
}

TEST_F(SceneLevelTest, DataOfAnotherVersionIsIgnored)
{
    PVSTestSource source = TwoCellSource();
    source.version = 4;
    LoadLevel(EncodePVS(source));
    EXPECT_EQ(nullptr, m_LevelScene->GetPVSData());
    EXPECT_THAT(VisibleFrom(Vector3f(1, 0, 0)), UnorderedElementsAreArray({"R0", "R1", "R2", "D", "P"}));
}

TEST_F(SceneLevelTest, DamagedDataIsCulledByPlanesOnly)
{
    std::vector<uint8_t> bytes = EncodePVS(TwoCellSource());
    bytes.resize(bytes.size() / 2);
    LogCapture log;
    LoadLevel(bytes);
    EXPECT_EQ(1, log.Count("Invalid precomputed visibility data"));
    EXPECT_EQ(nullptr, m_LevelScene->GetPVSData());
    EXPECT_THAT(VisibleFrom(Vector3f(1, 0, 0)), UnorderedElementsAreArray({"R0", "R1", "R2", "D", "P"}));
}

TEST_F(SceneLevelTest, ObjectIDsPastTheArrayAndRepeatedEntriesAreSafe)
{
    // Object 2 names entry 7 of a three-entry array; R0 is named twice.
    PVSTestSource source = TwoCellSource();
    source.objectIDs = {0, 1, 7};
    LoadLevel(EncodePVS(source), {"R0", "R0", "R2"});
    EXPECT_THAT(VisibleFrom(Vector3f(-1, 0, 0)), UnorderedElementsAreArray({"R0", "D", "P"}));
    EXPECT_EQ(2u, m_LevelScene->GetStaticNodeCount());

    // R0 leaves and returns; nothing may still point at its old entry.
    m_Renderers["R0"]->SetEnabled(false);
    m_Renderers["R0"]->SetEnabled(true);
    Renderer::UpdateAllRenderers();
    EXPECT_THAT(VisibleFrom(Vector3f(-1, 0, 0)), UnorderedElementsAreArray({"R0", "D", "P"}));
    EXPECT_FALSE(m_LevelScene->IsStatic(m_Renderers["R0"]->GetSceneNode()));
}

} // namespace
