// Fuzzing of what trusts a stored mesh once it is awake: each input is one
// mesh's stored form, read as from a file, woken (which uploads it) and then
// drawn through mesh renderers in dynamic and static batches and alone, and
// through a skinned mesh renderer, with passes of several channel sets and
// subset indices in and out of range. The device is FuzzGLDevice's: every
// index of every draw and every vertex it names are read.
//
// Built like the other fuzz targets: MeshDrawFuzzer (libFuzzer, clang only)
// and MeshDrawFuzzReplay (KESTROM_FUZZ_REPLAY_MAIN), whose smoke run over the
// seeds and seeded mutations is a ctest test; see FuzzReplay.h.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Deformation/SkinnedMeshFilter.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshBatching.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Fuzz/FuzzGLDevice.h"
#include "Tests/Runtime/Camera/RenderingClassesSupport.h"
#include "Tests/Runtime/Filters/Mesh/PassChannels.h"

namespace
{

void StartMeshDrawing()
{
    Thread::SetMainThreadID(Thread::GetCurrentThreadID());
    SetConsoleMuted(true);
    RegisterGameObjectClasses();
    RegisterRenderingClasses();
    RegisterAllClasses();
    BuildClassRegistry();
    InitializeMessageIdentifiers();
    InitializeAllClasses();
    InitializeMessageHandlers();
    InstallMeshDynamicBatcher();
    FuzzGLDevice::Get();
}

void EnsureMeshDrawing()
{
    static const bool s_Started = (StartMeshDrawing(), true);
    (void)s_Started;
}

// The passes' sources: positions alone, the lit set, and every channel.
std::vector<ChannelAssigns> Passes()
{
    return {PassChannels({kVertexChannelVertex}),
            PassChannels({kVertexChannelVertex, kVertexChannelNormal, kVertexChannelUV}),
            PassChannels({kVertexChannelVertex, kVertexChannelNormal, kVertexChannelColor, kVertexChannelUV,
                          kVertexChannelUV2, kVertexChannelTangent})};
}

const int kSubsets[] = {0, 1, 2, 99, -1};

GameObject& MakeRenderer(Mesh& mesh, std::vector<GameObject*>& made)
{
    GameObject* gameObject = CreateGameObject("Drawn", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    made.push_back(gameObject);
    gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(&mesh));
    return *gameObject;
}

// Three renderers in dynamic batches, two of them again as one static batch.
void DrawBatched(Mesh& mesh, std::vector<GameObject*>& made)
{
    MeshRenderer* renderers[3];
    for (MeshRenderer*& renderer : renderers)
        renderer = MakeRenderer(mesh, made).QueryComponent<MeshRenderer>();
    std::unique_ptr<DynamicBatcher> batcher = CreateDynamicBatcher(16);
    VisibleNode node{};
    node.worldMatrix.SetTranslate(Vector3f(1, 2, 3));
    const std::vector<ChannelAssigns> passes = Passes();
    for (const ChannelAssigns& pass : passes)
    {
        for (int subset : kSubsets)
        {
            for (MeshRenderer* renderer : renderers)
                batcher->AddObject(*renderer, subset, pass, node, subset == 1 ? UniformScale : 0);
        }
        batcher->Flush();
    }
    renderers[1]->SetSubsetIndices({0, 1});
    renderers[2]->SetSubsetIndices({0, 1});
    for (const ChannelAssigns& pass : passes)
    {
        for (int subset : kSubsets)
        {
            batcher->AddObject(*renderers[1], subset, pass, node, 0);
            batcher->AddObject(*renderers[2], subset, pass, node, 0);
        }
        batcher->Flush();
    }
}

// A skinned renderer with a bone per bind pose (up to four), skinned at each
// quality the mesh's first byte picks.
void DrawSkinned(Mesh& mesh, int quality, std::vector<GameObject*>& made)
{
    std::vector<PPtr<Transform>> bones;
    for (size_t i = 0; i < std::min<size_t>(mesh.GetBindposes().size(), 4); ++i)
    {
        GameObject* bone = CreateGameObject("Bone", "Transform", nullptr);
        made.push_back(bone);
        bone->QueryComponent<Transform>()->SetPosition(Vector3f(float(i), 0, 0));
        bones.push_back(PPtr<Transform>(bone->QueryComponent<Transform>()));
    }
    GameObject* skinned = CreateGameObject("Skinned", "Transform", "SkinnedMeshRenderer", nullptr);
    made.push_back(skinned);
    SkinnedMeshRenderer& renderer = *skinned->QueryComponent<SkinnedMeshRenderer>();
    renderer.SetBones(bones);
    renderer.SetQuality(quality);
    renderer.SetSharedMesh(PPtr<Mesh>(&mesh));
    for (const ChannelAssigns& pass : Passes())
    {
        for (int subset : kSubsets)
            renderer.Render(subset, pass);
    }
    AABB bounds;
    renderer.GetWorldAABB(bounds);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EnsureMeshDrawing();
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID(Mesh), 0, nullptr, CreateNormal));
    ReadObjectFromVector(*mesh, std::vector<UInt8>(data, data + size), kReadWriteFromSerializedFile);
    mesh->AwakeFromLoad(kAwakeFromMainThreadLoad);
    std::vector<GameObject*> made;
    DrawBatched(*mesh, made);
    static const int kQualities[] = {1, 2, 4};
    DrawSkinned(*mesh, kQualities[size % 3], made);
    for (GameObject* gameObject : made)
        DestroyGameObjectHierarchy(*gameObject);
    DestroySingleObject(mesh);
    FuzzGLDevice::Get().ForgetCalls();
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/MeshSeeds.h"

int main(int argc, char** argv)
{
    auto seeds = [] { return EnsureMeshDrawing(), MakeStoredMeshSeeds(); };
    return RunFuzzReplay({&LLVMFuzzerTestOneInput, seeds, 300, 20261215}, argc, argv);
}

#endif
