/*
 * Owns the kit's SDK and its two scenes as process-wide state, and drives them through the manager
 * object. InitializeClass must run before a manager is constructed for the kit to get its
 * settings; without an SDK or scene most methods return early or fall back on stored values. Each
 * FixedUpdate records the poses before the step, simulates, writes the new poses to the Transforms
 * and then dispatches the contact messages. Between steps, Interpolate places the Transforms from
 * the recorded and current poses, and ResetInterpolations puts the simulated poses back. Settings
 * are kept in the manager's own fields as well, so that RecreateSceneIfEmpty can apply them to a
 * new scene.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCookingHooks.h"
#include "Runtime/Dynamics/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/ClosestShapeRaycast.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cfloat>
#include <cmath>

namespace
{
// Declared ahead because InitializeClass passes its address on before the definition, which needs
// the manager's own raycast, appears further down.
bool RaycastClosestShapeForRendering(const Ray& ray, float maxDistance, ClosestShapeHit& outHit, int layerMask);
}

// Sections: process state - start-up and teardown - object - settings -
// fixed step and interpolation - queries - scene rebuild.

namespace
{

// ---- Process state ----------------------------------------------------------------------------------

// The kit's reports go to the engine's log: its debug chatter is dropped,
// errors keep the kit's file and line.
class PhysicsErrorStream final : public physkit::ErrorStream
{
public:
    void ReportError(int code, const char* message, const char* file, int line) override
    {
        if (code == physkit::kErrorDebugInfo)
            return;
        LogAssertMessage(message, 0, file, line, kLogModeError);
    }
    int ReportAssertViolation(const char* message, const char* file, int line) override
    {
        LogAssertMessage(message, 0, file, line, kLogAssertKit);
        return 0;
    }
    void Print(const char* message) override { LogAssertMessage(message, 0, "", 0, kLogInfo); }
};

PhysicsErrorStream s_ErrorStream;
// These three are null before InitializeClass, after CleanupClass and when the SDK could not be
// created. Code here tests them instead of assuming that physics runs.
physkit::Sdk* s_Sdk = nullptr;
physkit::Scene* s_Scene = nullptr;
physkit::Scene* s_InactiveScene = nullptr;
// InitializeClass reads this once, so a version set for testing has an effect only if it is set
// before start-up.
uint32_t s_RequestedSDKVersion = physkit::Sdk::kVersion;

const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
const int kDefaultSolverIterationCount = 6;
const float kDefaultPenaltyPenetration = 0.01f;
const TransferMetaFlags kSettingFlag = 2048;
const TransferMetaFlags kMatrixFlag = 1;

// Which contact reports a pair of actor groups asks for: nothing for group 0,
// start and end for group 1, those and ongoing contacts for group 2.
const uint32_t kActorGroupReports[3] = {0, physkit::kNotifyOnStartTouch | physkit::kNotifyOnEndTouch,
                                        physkit::kNotifyOnStartTouch | physkit::kNotifyOnEndTouch |
                                            physkit::kNotifyOnTouch};

// Used both at start-up and on a scene rebuild. The inactive scene is made once and survives
// rebuilds; the main scene is made anew each time, so whatever it must hold from the start has to
// be set up here. On failure s_Scene stays null and the callers carry on from that.
void CreateScenes()
{
    physkit::SceneDesc desc;
    // The kit's scenes always simulate on the calling thread.
    if (s_InactiveScene == nullptr)
        s_InactiveScene = s_Sdk->CreateScene(desc);
    s_Scene = s_Sdk->CreateScene(desc);
    if (s_Scene == nullptr)
        return;
    // A starting value: the manager's AwakeFromLoad replaces it with its own gravity.
    s_Scene->SetGravity(kDefaultGravity);
    SetupPhysicsReports(*s_Scene);
    for (int a = 0; a < 3; ++a)
    {
        // The two groups' wishes are joined, so the more demanding one decides. Groups 0 and 2
        // together report start, end and ongoing contacts, groups 0 and 1 start and end, and
        // groups 0 and 0 nothing.
        for (int b = 0; b < 3; ++b)
            s_Scene->SetActorGroupPairFlags(a, b, kActorGroupReports[a] | kActorGroupReports[b]);
    }
    s_Scene->SetGroupCollisionFlag(3, 3, false);
    // Indices 1 and 2 after the kit's own 0: 2 is the frictionless one of wheels.
    physkit::MaterialDesc plain;
    s_Scene->CreateMaterial(plain);
    physkit::MaterialDesc frictionless;
    frictionless.flags = physkit::kMaterialDisableFriction;
    s_Scene->CreateMaterial(frictionless);
}

// Every live PhysicMaterial gives up its kit material; the descriptors are
// kept in the same order when wanted.
std::vector<PhysicMaterial*> DetachAllMaterials(std::vector<physkit::MaterialDesc>* savedDescs)
{
    // Must run while s_Scene is still set, because DetachKitMaterial refuses without a scene and
    // would leave the pointer in place.
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(PhysicMaterial), &objects);
    std::vector<PhysicMaterial*> materials;
    for (Object* object : objects)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        physkit::MaterialDesc desc;
        // Materials without a kit material are left out of both lists, so entry i of the
        // descriptors belongs to entry i of the returned materials.
        if (!material->DetachKitMaterial(desc))
            continue;
        materials.push_back(material);
        if (savedDescs != nullptr)
            savedDescs->push_back(desc);
    }
    return materials;
}

void ReleaseAllKitJoints()
{
    std::vector<Object*> joints;
    Object::FindObjectsOfType(ClassID(Joint), &joints);
    for (Object* joint : joints)
        static_cast<Joint*>(joint)->ReleaseJoint();
}

} // namespace

physkit::Sdk* GetPhysicsSDK()
{
    return s_Sdk;
}

physkit::Scene* GetPhysicsScene()
{
    return s_Scene;
}

physkit::Scene* GetInactivePhysicsScene()
{
    return s_InactiveScene;
}

void SetPhysicsSDKVersionForTesting(uint32_t version)
{
    s_RequestedSDKVersion = version;
}

PhysicsManager& GetPhysicsManager()
{
    // For callers that know the manager exists: the pointer is not tested here. Code that can run
    // without a manager uses GetPhysicsManagerPtr and checks for null.
    return *static_cast<PhysicsManager*>(GetManagerFromContext(ManagerContext::kPhysicsManager));
}

PhysicsManager* GetPhysicsManagerPtr()
{
    return dynamic_pptr_cast<PhysicsManager>(GetManagerPtrFromContext(ManagerContext::kPhysicsManager));
}

// ---- Start-up and teardown --------------------------------------------------------------------------

void PhysicsManager::InitializeClass()
{
    s_Sdk = physkit::Sdk::Create(s_RequestedSDKVersion, &s_ErrorStream);
    // A failure here is not fatal to the program. The scenes, hooks and raycast function are
    // simply not set up, and s_Sdk stays null for the later checks.
    if (s_Sdk == nullptr)
    {
        ErrorString("Couldn't load physics");
        return;
    }
    s_Sdk->SetParameter(98, 0.0f);
    // The scenes come before the controller manager and the hooks, so these find them in place.
    CreateScenes();
    CharacterController::CreateControllerManager();
    InstallMeshCookingHooks();
    InstallHeightmapPhysicsHooks();
    SetClosestShapeRaycastFunction(&RaycastClosestShapeForRendering);
}

void PhysicsManager::CleanupClass()
{
    if (s_Sdk == nullptr)
        return;
    // Components that outlive the kit must not keep pointers into its scenes.
    ReleaseAllKitJoints();
    CharacterController::ReleaseControllerManager();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(ClassID(Collider), &objects);
    for (Object* collider : objects)
        static_cast<Collider*>(collider)->Cleanup();
    // The loop below casts whatever is in the list to Rigidbody, so no collider from the search
    // above may be left in it.
    objects.clear();
    Object::FindObjectsOfType(ClassID(Rigidbody), &objects);
    for (Object* body : objects)
        static_cast<Rigidbody*>(body)->ReleaseActor(false);
    // The scene is about to go for good, so the descriptors are not kept. Each material's kit
    // pointer becomes null, and its destructor will later release nothing.
    DetachAllMaterials(nullptr);
    if (s_Scene != nullptr)
        RemovePhysicsReports(*s_Scene);
    // Scenes go before the SDK that made them. The pointers are cleared as well, so that objects
    // destroyed after this point see a null scene and leave the kit alone.
    s_Sdk->ReleaseScene(s_Scene);
    s_Sdk->ReleaseScene(s_InactiveScene);
    s_Scene = s_InactiveScene = nullptr;
    s_Sdk->Release();
    s_Sdk = nullptr;
}

// ---- Object ---------------------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Gravity(kDefaultGravity), m_RaycastsHitTriggers(true),
      m_TransformMessageEnabled(true), m_CachedDefaultMaterial(nullptr),
      m_SolverIterationCount(kDefaultSolverIterationCount), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    if (s_Sdk == nullptr)
        return;
    s_Sdk->SetParameter(physkit::kParamPenaltyPenetration, kDefaultPenaltyPenetration);
    SetupDefaultMaterial();
    // Gathered once, for SetTransformMessageEnabled, which has to switch each collider class by
    // its own ID. Without an SDK the list stays empty and that switch reaches no class.
    Object::FindAllDerivedClasses(ClassID(Collider), m_ColliderClasses, true);
}

PhysicsManager::~PhysicsManager()
{
    for (List<Rigidbody>& list : m_BodiesByDepth)
    {
        // The list nodes are unlinked, not deleted. Each call takes the front node out, which is
        // what ends the loop, and no node is left pointing into a list that is being destroyed.
        while (!list.empty())
            list.front().RemoveFromList();
    }
    while (!m_InterpolationList.empty())
        m_InterpolationList.front().RemoveFromList();
}

void PhysicsManager::Reset()
{
    Super::Reset();
    if (s_Sdk == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterationCount;
    s_Sdk->SetParameter(physkit::kParamPenaltyPenetration, kDefaultPenaltyPenetration);
}

// The five SDK-held settings go through the kit both ways.
template <class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Gravity, "m_Gravity", kSettingFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kSettingFlag);

    // These values live in the kit, in its own form. They pass through locals so that the
    // serialized data holds the getters' form, such as a positive bounce threshold and plain
    // instead of squared speeds.
    float bounceThreshold = GetBounceThreshold();
    float sleepVelocity = GetSleepVelocity();
    float sleepAngularVelocity = GetSleepAngularVelocity();
    float maxAngularVelocity = GetMaxAngularVelocity();
    float minPenetration = GetMinPenetrationForPenalty();
    transfer.Transfer(bounceThreshold, "m_BounceThreshold");
    transfer.Transfer(sleepVelocity, "m_SleepVelocity");
    transfer.Transfer(sleepAngularVelocity, "m_SleepAngularVelocity");
    transfer.Transfer(maxAngularVelocity, "m_MaxAngularVelocity");
    transfer.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    transfer.TransferWithTypeName(m_SolverIterationCount, "m_SolverIterationCount", kIntTypeName);
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    // The bool before this takes less than a full word, so the stream is aligned again before the
    // matrix.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixFlag);

    // Only reading pushes values back. Going through the setters converts them to the kit's form,
    // refreshes the stored copies and clamps the iteration count; the matrix gets its full number
    // of rows before anything indexes it.
    if constexpr (TransferFunction::IsReading())
    {
        SetBounceThreshold(bounceThreshold);
        SetSleepVelocity(sleepVelocity);
        SetSleepAngularVelocity(sleepAngularVelocity);
        SetMaxAngularVelocity(maxAngularVelocity);
        SetMinPenetrationForPenalty(minPenetration);
        SetSolverIterationCount(m_SolverIterationCount);
        RepairLayerCollisionMatrix();
    }
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (s_Sdk == nullptr || s_Scene == nullptr)
        return;
    // Also the path by which a rebuilt scene gets the manager's settings: CreateScenes gave it the
    // default gravity and no layer matrix.
    s_Scene->SetGravity(m_Gravity);
    ApplyLayerCollisionMatrix();
    if (GetPhysicsManagerPtr() != nullptr)
        SetupDefaultMaterial();
}

// ---- Settings ---------------------------------------------------------------------------------------------

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (s_Scene != nullptr)
        s_Scene->SetGravity(gravity);
}

float PhysicsManager::GetBounceThreshold() const
{
    // The kit holds the threshold with the opposite sign: 2 is stored as -2 and comes back as 2.
    // m_SDKSettings answers only when there is no SDK, but the setters keep it current in either
    // case.
    return s_Sdk != nullptr ? -s_Sdk->GetParameter(physkit::kParamBounceThreshold) : m_SDKSettings.bounceThreshold;
}

void PhysicsManager::SetBounceThreshold(float threshold)
{
    m_SDKSettings.bounceThreshold = threshold;
    if (s_Sdk != nullptr)
        s_Sdk->SetParameter(physkit::kParamBounceThreshold, -threshold);
}

// The kit compares squared speeds.
float PhysicsManager::GetSleepVelocity() const
{
    // Undoes the squaring in the setter: 0.2 goes to the kit as 0.04 and is read back as 0.2, up
    // to rounding.
    return s_Sdk != nullptr ? std::sqrt(s_Sdk->GetParameter(physkit::kParamSleepLinearVelocitySquared))
                            : m_SDKSettings.sleepVelocity;
}

void PhysicsManager::SetSleepVelocity(float velocity)
{
    m_SDKSettings.sleepVelocity = velocity;
    if (s_Sdk != nullptr)
        s_Sdk->SetParameter(physkit::kParamSleepLinearVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    return s_Sdk != nullptr ? std::sqrt(s_Sdk->GetParameter(physkit::kParamSleepAngularVelocitySquared))
                            : m_SDKSettings.sleepAngularVelocity;
}

void PhysicsManager::SetSleepAngularVelocity(float velocity)
{
    m_SDKSettings.sleepAngularVelocity = velocity;
    if (s_Sdk != nullptr)
        s_Sdk->SetParameter(physkit::kParamSleepAngularVelocitySquared, velocity * velocity);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    return s_Sdk != nullptr ? s_Sdk->GetParameter(physkit::kParamMaxAngularVelocity)
                            : m_SDKSettings.maxAngularVelocity;
}

void PhysicsManager::SetMaxAngularVelocity(float velocity)
{
    m_SDKSettings.maxAngularVelocity = velocity;
    if (s_Sdk != nullptr)
        s_Sdk->SetParameter(physkit::kParamMaxAngularVelocity, velocity);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    return s_Sdk != nullptr ? s_Sdk->GetParameter(physkit::kParamPenaltyPenetration)
                            : m_SDKSettings.minPenetrationForPenalty;
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    m_SDKSettings.minPenetrationForPenalty = penetration;
    if (s_Sdk != nullptr)
        s_Sdk->SetParameter(physkit::kParamPenaltyPenetration, penetration);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    // Limited to 1 through 100: 0 becomes 1 and 250 becomes 100. This changes the manager's field
    // and pushes nothing to the kit.
    m_SolverIterationCount = count <= 0 ? 1 : (count >= 100 ? 100 : count);
}

void PhysicsManager::SetLayerCollision(int layerA, int layerB, bool collide)
{
    // Checked first because the layers serve both as row indices and as shift counts, and neither
    // may be out of range.
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        ErrorString(FormatString("Layer numbers must be between 0 and %d", kLayerCount - 1));
        return;
    }
    // The kit reads row min(a, b), bit max(a, b); both rows are kept alike.
    if (collide)
    {
        // For layers 3 and 8 this sets bit 8 of row 3 and bit 3 of row 8. The first one decides;
        // the second keeps the matrix symmetric.
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
    else
    {
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    ApplyLayerCollisionMatrix();
}

bool PhysicsManager::GetLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
        return false;
    // Puts the pair in the order the kit is given it, so (8, 3) and (3, 8) both read bit 8 of row
    // 3.
    int row = layerA < layerB ? layerA : layerB;
    int bit = layerA < layerB ? layerB : layerA;
    return (m_LayerCollisionMatrix[row] >> bit) & 1u;
}

void PhysicsManager::RepairLayerCollisionMatrix()
{
    if (m_LayerCollisionMatrix.size() == kLayerCount)
        return;
    WarningString(FormatString("The layer collision matrix has %d rows instead of %d: missing rows collide with "
                               "every layer, extra rows are ignored.",
                               static_cast<int>(m_LayerCollisionMatrix.size()), kLayerCount));
    // Existing rows keep their bits. Since the lower layer's row decides, a matrix of 8 rows still
    // governs the pair (2, 20) through row 2, and the filled rows matter just for pairs with both
    // layers at 8 or above.
    m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
}

// Only row i's bit j decides the pair (i, j) with j >= i.
void PhysicsManager::ApplyLayerCollisionMatrix()
{
    if (s_Scene == nullptr)
        return;
    RepairLayerCollisionMatrix();
    for (int i = 0; i < kLayerCount; ++i)
    {
        // Starting at i visits each unordered pair once, the layer with itself included. If loaded
        // data is not symmetric, the upper half wins: for layers 3 and 8, bit 3 of row 8 is never
        // looked at.
        for (int j = i; j < kLayerCount; ++j)
            s_Scene->SetGroupCollisionFlag(i, j, (m_LayerCollisionMatrix[i] >> j) & 1u);
    }
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = material;
    SetupDefaultMaterial();
}

void PhysicsManager::SetupDefaultMaterial()
{
    // Updated before the copy and even without a scene, because PhysicMaterial::AwakeFromLoad
    // compares itself with this pointer to decide whether its changes must reach material 0 too.
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (s_Scene == nullptr)
        return;
    physkit::Material* kitDefault = s_Scene->GetMaterialFromIndex(0);
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyToKitDefaultMaterial();
        return;
    }
    // With no default material set, material 0 gets friction 0.6 and otherwise the descriptor's
    // own defaults. Loading them also wipes what an earlier default material had copied there.
    physkit::MaterialDesc desc;
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    kitDefault->LoadFromDesc(desc);
}

void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    // The switch works on whole classes, not on single objects, and does not count calls: the last
    // one wins. Code that turns the messages off must reach the call that turns them on again, so
    // an early return between the two would leave colliders deaf to Transform changes.
    MessageHandler& handler = GetMessageHandler();
    for (int classID : m_ColliderClasses)
        handler.SetMessageEnabled(classID, kOnTransformChanged.messageID, enabled);
    m_TransformMessageEnabled = enabled;
}

void PhysicsManager::AddBodyByDepth(int depth, ListNode<Rigidbody>& node)
{
    int index = depth;
    // The last list takes bodies at depth kMaxDepthLists - 1 and anything deeper, with an error
    // for each. Inside that list the order is no longer by depth, so a child may be written before
    // its parent.
    if (depth > kMaxDepthLists - 2)
    {
        index = kMaxDepthLists - 1;
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    }
    m_BodiesByDepth[index].push_back(node);
}

// ---- Fixed step and interpolation -------------------------------------------------------------------------

void PhysicsManager::SimulateZeroStep()
{
    if (s_Scene == nullptr)
        return;
    // Reports of a zero step would wait a frame holding colliders that
    // scripts may destroy meanwhile: this step reports nothing.
    s_Scene->Simulate(0.0f);
    s_Scene->FlushStream();
    s_Scene->FetchResults();
}

void PhysicsManager::FixedUpdate()
{
    if (s_Scene == nullptr)
        return;
    // Taken before the step, so that Interpolate can blend from this pose to the one the step
    // produces. Clearing skip lets each body take part in interpolation again from this step on.
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolationList)
    {
        RigidbodyInterpolationInfo& info = *node;
        info.skip = 0;
        if (info.body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            physkit::Pose pose = info.body->GetActor()->GetGlobalPose();
            info.position = pose.position;
            info.rotation = pose.rotation;
        }
    }
    if (s_InactiveScene != nullptr)
        s_InactiveScene->FlushCaches();

    TimeManager* timeManager = GetTimeManagerPtr();
    // Without a time manager the step falls back to 0.02 seconds, which is 50 steps per second.
    float fixedDeltaTime = timeManager != nullptr ? timeManager->GetFixedDeltaTime() : 0.02f;
    // The order is fixed: the step is started, flushed and then fetched, and poses are read back
    // only after the results are in.
    s_Scene->Simulate(fixedDeltaTime);
    s_Scene->FlushStream();
    s_Scene->FetchResults();

    // Poses go first, so that handlers of the contact messages find the Transforms where the step
    // left them.
    WriteBackPoses();
    DispatchPhysicsMessages();
}

namespace
{
// The Transform of a body whose pose the step moved; null when the step
// leaves its Transform alone (no actor, asleep, or following its Transform).
Transform* MovedTransform(Rigidbody& body)
{
    // Sleeping bodies are passed over because the step did not move them; writing them would cost
    // time and send needless change messages.
    physkit::Actor* actor = body.GetActor();
    if (actor == nullptr || actor->IsSleeping() || body.IsTransformDriven())
        return nullptr;
    return body.GetWriteBackTransform();
}

void WritePose(Rigidbody& body, Transform& transform)
{
    const physkit::Pose pose = body.GetActor()->GetGlobalPose();
    transform.SetPositionAndRotation(pose.position, pose.rotation);
}
} // namespace

// Parents before children: the lists are ordered by hierarchy depth. An
// awake, non-kinematic body ignores the change its own write-back makes to
// its Transform (Rigidbody::TransformChanged), so at each depth those
// without children are written first with the class deaf to it (most
// bodies: the step's cost is theirs); then the others, whose kinematic
// bodies and child bodies do act on what they hear.
void PhysicsManager::WriteBackPoses()
{
    // Colliders stay deaf for the whole write-back: their shapes belong to actors the kit has
    // already moved, and reacting to the Transforms would push the same poses back.
    SetTransformMessageEnabled(false);
    MessageHandler& handler = GetMessageHandler();
    for (List<Rigidbody>& list : m_BodiesByDepth)
    {
        if (list.empty())
            continue;
        bool othersLeft = false;
        // Off for the first pass of this depth and on again before the second, so kinematic bodies
        // and the children of written bodies hear of their changes.
        handler.SetMessageEnabled(ClassID(Rigidbody), kOnTransformChanged.messageID, false);
        for (ListNode<Rigidbody>& node : list)
        {
            Rigidbody& body = *node;
            Transform* transform = MovedTransform(body);
            if (transform == nullptr)
                continue;
            // Kinematic bodies and those with children are only noted here. The second pass
            // repeats the same test to find them, and depths without any skip that pass.
            if (body.GetIsKinematic() || transform->GetChildrenCount() != 0)
                othersLeft = true;
            else
                WritePose(body, *transform);
        }
        handler.SetMessageEnabled(ClassID(Rigidbody), kOnTransformChanged.messageID, true);
        if (!othersLeft)
            continue;
        for (ListNode<Rigidbody>& node : list)
        {
            Rigidbody& body = *node;
            Transform* transform = MovedTransform(body);
            if (transform != nullptr && (body.GetIsKinematic() || transform->GetChildrenCount() != 0))
                WritePose(body, *transform);
        }
    }
    SetTransformMessageEnabled(true);
}

void PhysicsManager::ResetInterpolations()
{
    if (s_Scene == nullptr)
        return;
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolationList)
    {
        RigidbodyInterpolationInfo& info = *node;
        physkit::Actor* actor = info.body->GetActor();
        // Follows the same rule as Interpolate, which does not move sleeping bodies or those
        // without an actor.
        if (actor == nullptr || actor->IsSleeping())
            continue;
        // Takes the actor's simulated pose in place of the blended or predicted one Interpolate
        // may have written, so that the Transform agrees with the kit again.
        physkit::Pose pose = actor->GetGlobalPose();
        info.body->GetGameObject()->QueryComponent<Transform>()->SetPositionAndRotationSilently(pose.position,
                                                                                             pose.rotation);
    }
}

void PhysicsManager::Interpolate()
{
    if (s_Scene == nullptr)
        return;
    TimeManager* timeManager = GetTimeManagerPtr();
    if (timeManager == nullptr)
        return;
    SetTransformMessageEnabled(false);
    float elapsed = static_cast<float>(timeManager->GetDynamicTime() - timeManager->GetFixedTime());
    float fixedDeltaTime = timeManager->GetFixedDeltaTime();
    // The share of a fixed step that has passed since the last one: 0.005 seconds into a step of
    // 0.02 gives 0.25. The clamp keeps the blend between the two known poses, and a step length of
    // zero gives 0 instead of a division by zero.
    float t = fixedDeltaTime > 0.0f ? elapsed / fixedDeltaTime : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (ListNode<RigidbodyInterpolationInfo>& node : m_InterpolationList)
    {
        RigidbodyInterpolationInfo& info = *node;
        physkit::Actor* actor = info.body->GetActor();
        // Bodies with skip set keep their Transform as it is until the next FixedUpdate clears the
        // mark.
        if (info.skip != 0 || actor == nullptr || actor->IsSleeping())
            continue;
        physkit::Pose pose = actor->GetGlobalPose();
        Vector3f position;
        Quaternionf rotation;
        switch (info.body->GetInterpolation())
        {
        case Rigidbody::kInterpolate:
            // Shows the body up to one step late: at t = 0 it stands at the pose from before the
            // step, at t = 1 at the current one.
            position = Lerp(info.position, pose.position, t);
            rotation = Slerp(info.rotation, pose.rotation, t);
            break;
        case Rigidbody::kExtrapolate:
        {
            // Predicts from the current pose by the unclamped elapsed time, not by t. At a speed
            // of 10, 0.005 seconds move the body 0.05 ahead.
            position = pose.position + actor->GetLinearVelocity() * elapsed;
            Vector3f angular = actor->GetAngularVelocity();
            float speed = Magnitude(angular);
            // The angular velocity's length is the turning speed and its direction the axis. An
            // almost still body gets no turn, since dividing by a speed near zero would give no
            // usable axis.
            Quaternionf turn = speed > 1e-5f ? AxisAngleToQuaternion(angular / speed, speed * elapsed)
                                             : Quaternionf::identity();
            // The turn stands on the left so that it is applied after the body's own rotation,
            // about a world-space axis like the angular velocity itself.
            rotation = turn * pose.rotation;
            break;
        }
        default:
            // Continues the loop, not just the switch, so a body in neither mode is not given the
            // unset position and rotation.
            continue;
        }
        info.body->GetGameObject()->QueryComponent<Transform>()->SetPositionAndRotation(position, rotation);
    }
    SetTransformMessageEnabled(true);
}

// ---- Queries -----------------------------------------------------------------------------------------------

void ConvertRaycastHit(const physkit::RaycastHit& kitHit, Collider* collider, RaycastHit& outHit)
{
    // The collider comes in as a parameter because the kit's hit knows only the shape; the caller
    // finds the collider through the shape's user data.
    outHit.point = kitHit.point;
    outHit.normal = kitHit.normal;
    outHit.faceIndex = kitHit.faceIndex;
    outHit.distance = kitHit.distance;
    outHit.u = kitHit.u;
    outHit.v = kitHit.v;
    outHit.collider = collider;
}

bool PhysicsManager::RaycastClosestShape(const Ray& ray, float maxDistance, RaycastHit& outHit, int layerMask)
{
    if (s_Scene == nullptr)
        return false;
    // The kit is given the largest finite float in place of infinity, so an unbounded ray still
    // has a finite length.
    if (maxDistance == INFINITY)
        maxDistance = FLT_MAX;
    physkit::RaycastHit hit;
    // The mask's bits are passed on unchanged, so -1 becomes 0xFFFFFFFF and selects each of the 32
    // groups. On a miss outHit is left untouched.
    if (!s_Scene->RaycastClosestShape(ray.GetOrigin(), ray.GetDirection(), physkit::kAllShapes,
                                      static_cast<uint32_t>(layerMask), maxDistance, hit))
        return false;
    ConvertRaycastHit(hit, static_cast<Collider*>(hit.shape->GetUserData()), outHit);
    return true;
}

bool PhysicsManager::RaycastAny(const Ray& ray, float maxDistance, int layerMask)
{
    if (s_Scene == nullptr)
        return false;
    if (maxDistance == INFINITY)
        maxDistance = FLT_MAX;
    return s_Scene->RaycastAnyShape(ray.GetOrigin(), ray.GetDirection(), physkit::kAllShapes,
                                    static_cast<uint32_t>(layerMask), maxDistance);
}

namespace
{
// What the world particle collider casts (ClosestShapeRaycast.h).
bool RaycastClosestShapeForRendering(const Ray& ray, float maxDistance, ClosestShapeHit& outHit, int layerMask)
{
    // Rendering may ask while no physics manager exists; that counts as a miss. Only the point,
    // normal and collider are handed on, and outHit is written only on a hit.
    PhysicsManager* manager =
        static_cast<PhysicsManager*>(GetGameManagerIfExists(ManagerContext::kPhysicsManager));
    RaycastHit hit;
    if (manager == nullptr || !manager->RaycastClosestShape(ray, maxDistance, hit, layerMask))
        return false;
    outHit.point = hit.point;
    outHit.normal = hit.normal;
    outHit.collider = hit.collider;
    return true;
}
} // namespace

void PhysicsManager::IgnoreCollision(Collider& a, Collider& b, bool ignore)
{
    if (s_Scene == nullptr)
        return;
    physkit::Shape* shapeA = a.GetShape();
    physkit::Shape* shapeB = b.GetShape();
    // The pair flag belongs to the kit shapes, not to the colliders, so both shapes must exist
    // now. Passing ignore as false sets the flags to 0 and lets the pair collide again.
    if (shapeA == nullptr || shapeB == nullptr)
    {
        ErrorString("Ignore collision failed. Both colliders need to be activated when calling this IgnoreCollision");
        return;
    }
    s_Scene->SetShapePairFlags(shapeA, shapeB, ignore ? physkit::kShapePairIgnore : 0);
}

void PhysicsManager::UpdateCharacterControllers()
{
    CharacterController::UpdateControllers();
}

// ---- Scene rebuild ----------------------------------------------------------------------------------------

void PhysicsManager::RecreateSceneIfEmpty()
{
    // Any actor left would lose its scene, so the rebuild is done only when there are none.
    // Otherwise the call changes nothing.
    if (s_Sdk == nullptr || s_Scene == nullptr || s_Scene->GetActorCount() != 0)
        return;
    std::vector<physkit::MaterialDesc> descs;
    // Must come before the release below: the descriptors are read from kit materials that live in
    // the old scene.
    std::vector<PhysicMaterial*> materials = DetachAllMaterials(&descs);
    // Joints left without actors still hold handles into the old scene.
    ReleaseAllKitJoints();
    RemovePhysicsReports(*s_Scene);
    s_Sdk->ReleaseScene(s_Scene);
    // Cleared before the new scene is made, so nothing called meanwhile can reach the released
    // one.
    s_Scene = nullptr;
    CreateScenes();
    // If no new scene could be made, the materials stay detached and their AwakeFromLoad returns
    // early for want of a scene.
    if (s_Scene == nullptr)
        return;
    // CreateScenes has already added its two fixed materials, so the restored ones come after
    // these. They are made in the order they were detached, and each takes its index from the new
    // scene, which may differ from its old one.
    for (size_t i = 0; i < materials.size(); ++i)
        materials[i]->AttachKitMaterial(s_Scene->CreateMaterial(descs[i]));
    // Comes after the materials so that the default one already has its kit material when it is
    // copied to material 0. This also restores the gravity and the layer matrix.
    AwakeFromLoad(kAwakeFromCreate);
    s_Sdk->SetParameter(physkit::kParamContinuousCollision, 1.0f);
    s_Sdk->SetParameter(physkit::kParamCCDEpsilon, 0.01f);
}
