#pragma once
// The physics manager (manager context index 10): owns the physics kit for
// the process - its SDK, the main scene that simulates everything active and
// the inactive scene that only keeps the bodies of inactive game objects -
// keeps the project's physics settings, steps the main scene once per fixed
// step and writes the simulated poses back into the Transforms (parents
// first), interpolates bodies that ask for it once per frame, answers
// raycasts, switches collision off for chosen collider pairs and rebuilds an
// empty scene after a level change.
//
// Without an SDK (start-up failed) every hook and setter returns at once.
// Main thread only; the scenes simulate on the calling thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

namespace physkit
{
class Sdk;
class Scene;
struct RaycastHit;
} // namespace physkit

class Collider;
class PhysicMaterial;
class Rigidbody;

// What raycasts fill; the collider is the hit shape's.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    UInt32 faceIndex;
    float distance;
    float u, v;
    Collider* collider;
};

// The kit's hit as the engine records it, for the collider hit.
void ConvertRaycastHit(const physkit::RaycastHit& kitHit, Collider* collider, RaycastHit& outHit);

// A rigid body's place in the interpolation list (created and removed by the
// body). A set skip flag means the body was teleported since the last fixed
// step and is not interpolated this frame.
struct RigidbodyInterpolationInfo
{
    explicit RigidbodyInterpolationInfo(Rigidbody* rigidbody) : node(this), body(rigidbody) {}
    ~RigidbodyInterpolationInfo() { node.RemoveFromList(); }
    RigidbodyInterpolationInfo(const RigidbodyInterpolationInfo&) = delete;
    RigidbodyInterpolationInfo& operator=(const RigidbodyInterpolationInfo&) = delete;

    ListNode<RigidbodyInterpolationInfo> node;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    Rigidbody* body;
    int skip = 1;
};

class PhysicsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLayerCount = 32,
        // Bodies deeper than this share the last write-back list.
        kMaxDepthLists = 64,
    };

    PhysicsManager(BaseAllocator* allocator, ObjectCreationMode mode);

    // Class callbacks: the SDK and both scenes, and their teardown.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    // Gravity, the layer matrix and the default material reach the kit.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // ---- Frame hooks the player loop and level loading call ----------------------------------

    void ZeroTimeScaleStep() override { SimulateZeroStep(); }
    void ResetInterpolation() override { ResetInterpolations(); }
    void FixedStep() override { FixedUpdate(); }
    void Interpolate() override;
    void AfterUpdate() override { UpdateCharacterControllers(); }
    void WorldDestroyed() override { RecreateSceneIfEmpty(); }
    bool RaycastAny(const Ray& ray, float maxDistance, int layerMask) override;

    // Steps the main scene by zero time: bounds are refreshed, nothing is reported.
    void SimulateZeroStep();
    // Before the fixed updates of a frame: interpolated bodies show their real pose.
    void ResetInterpolations();
    // One fixed step: simulate, then write awake bodies back, parents first.
    void FixedUpdate();
    // Writes the character controllers' filtered positions into their Transforms.
    void UpdateCharacterControllers();
    // After a level's objects are gone: a scene without actors is built anew.
    void RecreateSceneIfEmpty();

    // ---- Queries and commands --------------------------------------------------------------------

    bool RaycastClosestShape(const Ray& ray, float maxDistance, RaycastHit& outHit, int layerMask);
    // Both colliders need a shape; the flag is lost when either is rebuilt.
    void IgnoreCollision(Collider& a, Collider& b, bool ignore);
    // Appends the node to the write-back list of the hierarchy depth.
    void AddBodyByDepth(int depth, ListNode<Rigidbody>& node);
    // Off while the manager writes poses: colliders ignore those moves.
    void SetTransformMessageEnabled(bool enabled);
    bool IsTransformMessageEnabled() const { return m_TransformMessageEnabled; }
    List<RigidbodyInterpolationInfo>& GetInterpolationList() { return m_InterpolationList; }

    // ---- Settings ---------------------------------------------------------------------------------

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    // The five values the SDK holds (0 without an SDK).
    float GetBounceThreshold() const;
    void SetBounceThreshold(float threshold);
    float GetSleepVelocity() const;
    void SetSleepVelocity(float velocity);
    float GetSleepAngularVelocity() const;
    void SetSleepAngularVelocity(float velocity);
    float GetMaxAngularVelocity() const;
    void SetMaxAngularVelocity(float velocity);
    float GetMinPenetrationForPenalty() const;
    void SetMinPenetrationForPenalty(float penetration);
    int GetSolverIterationCount() const { return m_SolverIterationCount; }
    // Kept within 1..100.
    void SetSolverIterationCount(int count);
    bool GetRaycastsHitTriggers() const { return m_RaycastsHitTriggers; }
    void SetRaycastsHitTriggers(bool hit) { m_RaycastsHitTriggers = hit; }
    // Bit j of row i: layers i and j collide.
    const std::vector<UInt32>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;
    void SetDefaultMaterial(PhysicMaterial* material);
    // The default material as last resolved (PhysicMaterial compares itself with it).
    PhysicMaterial* GetCachedDefaultMaterial() const { return m_CachedDefaultMaterial; }

protected:
    // Unlinks the bodies and interpolation nodes; the scenes and the SDK stay.
    ~PhysicsManager() override;

private:
    void ApplyLayerCollisionMatrix();
    void SetupDefaultMaterial();
    // Rows missing from loaded data count as all bits set; extra rows go.
    void RepairLayerCollisionMatrix();
    void WriteBackPoses();

    // The SDK holds these five; without one (the data tool) they are kept
    // here, so that settings still pass through unchanged.
    struct SDKSettings
    {
        float bounceThreshold = 2.0f;
        float sleepVelocity = 0.15f;
        float sleepAngularVelocity = 0.14f;
        float maxAngularVelocity = 7.0f;
        float minPenetrationForPenalty = 0.01f;
    };

    Vector3f m_Gravity;
    SDKSettings m_SDKSettings;
    bool m_RaycastsHitTriggers;
    bool m_TransformMessageEnabled;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_CachedDefaultMaterial;
    int m_SolverIterationCount;
    // Non-abstract classes derived from Collider: their "OnTransformChanged" is muted during write-back.
    std::vector<int> m_ColliderClasses;
    List<RigidbodyInterpolationInfo> m_InterpolationList;
    List<Rigidbody> m_BodiesByDepth[kMaxDepthLists];
    std::vector<UInt32> m_LayerCollisionMatrix;
};

PhysicsManager& GetPhysicsManager();
PhysicsManager* GetPhysicsManagerPtr();
// Null without an SDK.
physkit::Sdk* GetPhysicsSDK();
physkit::Scene* GetPhysicsScene();
physkit::Scene* GetInactivePhysicsScene();

// The SDK version start-up asks the kit for; tests ask for another to see
// start-up fail. Takes effect at the next InitializeClass.
void SetPhysicsSDKVersionForTesting(uint32_t version);
