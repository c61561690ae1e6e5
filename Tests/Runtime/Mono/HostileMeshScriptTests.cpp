// Scripts that edit a mesh past what it holds (HostileScripts.cs): bone
// indices and bind poses the skinning pass would read past, and submesh
// counts nothing could allocate. Each edit is refused with one error and
// leaves a mesh that skins again once it is mended.

#include <functional>
#include <limits>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The mesh classes join the registry before the runtime's engine start.
class MeshClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterRenderingClasses();
        ScriptingTestRuntime::Get().LoadedManager();
    }
};
testing::Environment* const s_MeshEnvironment = testing::AddGlobalTestEnvironment(new MeshClassesEnvironment);

MonoObject* CallMesh(const char* method, std::initializer_list<void*> arguments)
{
    std::vector<void*> list(arguments);
    return ScriptingTestRuntime::Get().CallTestMethod("HostileMeshCalls", method, list.data());
}

// A renderer skinning a script's triangle on two bones, at (4, 0, 0) and (0, 4, 0).
class HostileMeshScripts : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        GameObject* skinned = MakeGameObject("SkinnedMesh");
        m_Renderer = static_cast<SkinnedMeshRenderer*>(AddComponentAndLogFailure(*skinned, ClassID(SkinnedMeshRenderer)));
        ASSERT_NE(m_Renderer, nullptr);
        m_Bones[0] = MakeBone({4, 0, 0});
        m_Bones[1] = MakeBone({0, 4, 0});
        m_Mesh = CallMesh("SkinTriangle", {Managed(m_Renderer), Managed(m_Bones[0]), Managed(m_Bones[1])});
        ASSERT_NE(m_Mesh, nullptr);
    }

    void TearDown() override
    {
        if (Object* mesh = MonoObjectToObject(m_Mesh))
            DestroySingleObject(mesh);
        ScriptComponentTest::TearDown();
    }

    Transform* MakeBone(const Vector3f& position)
    {
        Transform* bone = MakeGameObject("Bone")->QueryComponent<Transform>();
        bone->SetPosition(position);
        return bone;
    }

    // The renderer's local box after a skinning pass, which dirty bounds ask for.
    AABB SkinnedBox()
    {
        m_Renderer->SetDirtyAABB();
        AABB box;
        m_Renderer->GetLocalAABB(box);
        return box;
    }

public:
    // The script's edits.
    void SetBoneIndex(int bone) { CallMesh("SetBoneIndex", {m_Mesh, &bone}); }
    void SetBindPoseCount(int count) { CallMesh("SetBindPoseCount", {m_Mesh, &count}); }
    void SetBones(int count)
    {
        MonoArray* bones = mono_array_new(mono_domain_get(), GetScriptingClassForClassID(ClassID(Transform)), count);
        for (int i = 0; i < count; ++i)
            mono_array_setref(bones, i, ObjectToMonoObject(m_Bones[i]));
        CallMesh("SetBones", {Managed(m_Renderer), bones});
    }

protected:
    static void* Managed(Object* object) { return ObjectToMonoObject(object); }

    SkinnedMeshRenderer* m_Renderer = nullptr;
    Transform* m_Bones[2] = {};
    MonoObject* m_Mesh = nullptr;
};

struct SkinCase
{
    const char* what;
    std::function<void(HostileMeshScripts*)> edit;
    const char* error;
};

} // namespace

// Bone indices outside the bones, and bind poses cut below the indices in
// use, are refused by the skinning pass (which gives the zero box) with one
// error per pass; mended, the mesh skins again.
TEST_F(HostileMeshScripts, TheSkinningPassRefusesBonesTheMeshDoesNotHave)
{
    EXPECT_EQ(SkinnedBox().GetCenter(), Vector3f(4.5f, 0.5f, 0.0f)) << "the triangle on bone 0";
    const SkinCase cases[] = {
        {"bone index 2 of two bones", [](HostileMeshScripts* test) { test->SetBoneIndex(2); },
         "Bone index 2 of the mesh's skin is outside its 2 bones and bind poses"},
        {"bone index 100000", [](HostileMeshScripts* test) { test->SetBoneIndex(100000); },
         "Bone index 100000 of the mesh's skin is outside its 2 bones and bind poses"},
        {"bone index -1", [](HostileMeshScripts* test) { test->SetBoneIndex(-1); },
         "Bone index -1 of the mesh's skin is outside its 2 bones and bind poses"},
        {"bind poses cut to one", [](HostileMeshScripts* test) { test->SetBindPoseCount(1); },
         "Number of bind poses doesn't match number of bones in skinned mesh."},
        {"bind poses and bones cut below the index in use",
         [](HostileMeshScripts* test) {
             test->SetBoneIndex(1);
             test->SetBindPoseCount(1);
             test->SetBones(1);
         },
         "Bone index 1 of the mesh's skin is outside its 1 bones and bind poses"},
    };
    for (const SkinCase& testCase : cases)
    {
        LogCapture log;
        testCase.edit(this);
        AABB box = SkinnedBox();
        EXPECT_EQ(box.GetExtent(), Vector3f(0, 0, 0)) << testCase.what;
        EXPECT_EQ(box.GetCenter(), Vector3f(0, 0, 0)) << testCase.what;
        EXPECT_EQ(log.CountOfType(LogType_Error), 1) << testCase.what;
        EXPECT_EQ(log.Count(testCase.error), 1) << testCase.what;

        SetBoneIndex(1);
        SetBindPoseCount(2);
        SetBones(2);
        EXPECT_EQ(SkinnedBox().GetCenter(), Vector3f(0.5f, 4.5f, 0.0f)) << testCase.what << ": mended, on bone 1";
        EXPECT_EQ(log.CountOfType(LogType_Error), 1) << testCase.what;
        SetBoneIndex(0);
    }
}

// A submesh count past what a mesh can hold is refused with one error and
// the mesh keeps its submeshes.
TEST_F(HostileMeshScripts, ASubmeshCountPastWhatAMeshHoldsIsRefused)
{
    const struct
    {
        int count;
        int after;
        bool refused;
    } cases[] = {
        {std::numeric_limits<int>::max(), 1, true},
        {int(kMeshMaxSubMeshCount) + 1, 1, true},
        {3, 3, false},
        {int(kMeshMaxSubMeshCount), int(kMeshMaxSubMeshCount), false},
    };
    for (const auto& testCase : cases)
    {
        int one = 1;
        CallMesh("SetSubMeshCount", {m_Mesh, &one});
        LogCapture log;
        int count = testCase.count;
        MonoObject* after = CallMesh("SetSubMeshCount", {m_Mesh, &count});
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(*static_cast<int*>(mono_object_unbox(after)), testCase.after) << testCase.count;
        EXPECT_EQ(log.CountOfType(LogType_Error), testCase.refused ? 1 : 0) << testCase.count;
        EXPECT_EQ(log.Count("is out of range: a mesh takes at most 65535 submeshes"), testCase.refused ? 1 : 0)
            << testCase.count;
    }
}
