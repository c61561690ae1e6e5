/*
 * Runs walking characters as kit capsule controllers that one shared manager steps together.
 * Create turns the settings and the Transform's scale into a controller, borrows its actor's shape
 * as m_Shape and links the component into s_Controllers; Cleanup undoes that. Transform changes
 * flow to the kit, and UpdateControllers carries the filtered positions back. The manager has to
 * exist before Create, which otherwise returns without a controller. Touches gather in
 * s_HitReport, shared by the controllers, until a caller of GetHitRecords empties it.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>

namespace
{

const float kDegreesToRadians = 3.1415927f / 180.0f;

// Collects the touches of moves for controllers whose game object wants them.
class ControllerHitReport final : public physkit::ControllerHitReport
{
public:
    int OnShapeHit(const physkit::ControllerShapeHit& hit) override
    {
        CharacterController* controller = static_cast<CharacterController*>(hit.controller->GetUserData());
        // Touches of objects that do not handle the message are dropped, so the records grow only
        // for listeners.
        GameObject* gameObject = controller != nullptr ? controller->GetGameObject() : nullptr;
        if (gameObject == nullptr || !gameObject->WillHandleMessage(kOnControllerColliderHit))
            return 0;
        ControllerHitRecord record;
        record.collider = static_cast<Collider*>(hit.shape->GetUserData());
        record.point = Vector3f(float(hit.worldPosition.x), float(hit.worldPosition.y), float(hit.worldPosition.z));
        record.normal = hit.worldNormal;
        record.moveDirection = hit.direction;
        record.moveLength = hit.length;
        records.push_back(record);
        return 0;
    }
    int OnControllerHit(physkit::Controller&, physkit::Controller&) override { return 0; }

    std::vector<ControllerHitRecord> records;
};

physkit::ControllerManager* s_Manager = nullptr;
ControllerHitReport s_HitReport;
// Holds the components with a live m_Controller: Create links the node last and Cleanup unlinks
// it. UpdateControllers relies on this and skips the null check.
List<CharacterController> s_Controllers;

physkit::ExtendedVec3 Extended(const Vector3f& v)
{
    physkit::ExtendedVec3 out;
    out.x = v.x;
    out.y = v.y;
    out.z = v.z;
    return out;
}

} // namespace

// ---- Class state ---------------------------------------------------------------------------------------

void CharacterController::CreateControllerManager()
{
    if (s_Manager == nullptr)
        s_Manager = physkit::ControllerManager::Create();
}

void CharacterController::ReleaseControllerManager()
{
    if (s_Manager == nullptr)
        return;
    // Cleanup unlinks the node it runs on, so the iterator steps on before the call. The
    // controllers go back while the manager that made them still exists.
    for (List<CharacterController>::iterator it = s_Controllers.begin(); it != s_Controllers.end();)
        (it++)->GetData()->Cleanup();
    s_Manager->Release();
    s_Manager = nullptr;
}

std::vector<ControllerHitRecord>& CharacterController::GetHitRecords()
{
    return s_HitReport.records;
}

void CharacterController::UpdateControllers()
{
    if (s_Manager == nullptr)
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool wasEnabled = manager == nullptr || manager->IsTransformMessageEnabled();
    // Otherwise SetPosition below could come back through TransformChanged, and PlaceAtTransform
    // would overwrite the controller's own position with the filtered one.
    if (manager != nullptr)
        manager->SetTransformMessageEnabled(false);
    s_Manager->UpdateControllers();
    for (List<CharacterController>::iterator it = s_Controllers.begin(); it != s_Controllers.end(); ++it)
    {
        CharacterController& controller = **it;
        physkit::ExtendedVec3 filtered = controller.m_Controller->GetFilteredPosition();
        Vector3f p(float(filtered.x), float(filtered.y), float(filtered.z));
        Transform& transform = controller.GetTransform();
        // The kit tracks the capsule's centre, the Transform its own origin. With m_Center (0, 1,
        // 0) and no rotation or scale the offset is (0, 1, 0), so a filtered position of (6, 1, 0)
        // puts the Transform at (6, 0, 0).
        Vector3f offset = transform.TransformPoint(controller.m_Center) - transform.GetPosition();
        transform.SetPosition(p - offset);
    }
    if (manager != nullptr)
        manager->SetTransformMessageEnabled(wasEnabled);
}

// ---- Object --------------------------------------------------------------------------------------------

CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_Controller(nullptr), m_MinMoveDistance(0.0f), m_SkinWidth(0.08f),
      m_SlopeLimit(45.0f), m_StepOffset(0.3f), m_Height(2.0f), m_Radius(0.3f), m_Center(0.0f, 0.0f, 0.0f),
      m_DetectCollisions(true), m_ControllerNode(this)
{
}

CharacterController::~CharacterController()
{
    // Needed here although ~Collider calls Cleanup too: by then that call reaches Collider's
    // version, which knows nothing of the controller.
    Cleanup();
}

// The Collider's own fields are not stored for a controller.
template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height", 2048);
    transfer.Transfer(m_Radius, "m_Radius", 2048);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", 2048);
    transfer.Transfer(m_StepOffset, "m_StepOffset", 2048);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", 2048);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

void CharacterController::Reset()
{
    Super::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::SmartReset()
{
    AABB bounds;
    if (GetGameObject() != nullptr && GetLocalBoundsFromRendererOrMesh(*GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // Measured from the local origin to the positive faces: centre (0, 1, 0) with extent (0.5,
        // 1, 0.25) gives radius 0.5 and height 2 * (1 + 1) = 4. m_Center is left as it is.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2.0f);
}

void CharacterController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Runs before the base call so that a live controller is rebuilt with the loaded settings. The
    // base then finds a shape and applies material and trigger, or cleans up if the component is
    // inactive or disabled.
    if (IsActive())
        Create(nullptr);
    Super::AwakeFromLoad(mode);
}

// ---- Size ----------------------------------------------------------------------------------------------

float CharacterController::GetScaledRadius() const
{
    const Vector3f s = GetTransform().GetWorldScaleLossy();
    return std::max(kMinColliderDimension, std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius);
}

float CharacterController::GetScaledHeight() const
{
    const Vector3f s = GetTransform().GetWorldScaleLossy();
    const float r = std::max(std::fabs(s.x), std::fabs(s.z)) * m_Radius;
    // The kit wants the part between the caps. Height 2 and radius 0.3 at scale 1 give 2 - 0.6 =
    // 1.4; height 0.5 would give -0.1 and is raised to kMinColliderDimension.
    return std::max(kMinColliderDimension, std::max(kMinColliderDimension, std::fabs(m_Height * s.y)) - 2.0f * r);
}

void CharacterController::ApplyScaledSize()
{
    if (m_Controller == nullptr)
        return;
    // Resizes in place. Slope limit, step offset and skin width are not among the updates, so a
    // change to them reaches the kit at the next Create.
    m_Controller->SetRadius(GetScaledRadius());
    m_Controller->SetHeight(GetScaledHeight());
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyScaledSize();
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ApplyScaledSize();
}

void CharacterController::ScaleChanged()
{
    ApplyScaledSize();
}

void CharacterController::PlaceAtTransform()
{
    m_Controller->SetPosition(Extended(GetTransform().TransformPoint(m_Center)));
}

// ---- Controller -------------------------------------------------------------------------------------------

void CharacterController::Create(const Rigidbody*)
{
    physkit::Scene* scene = GetPhysicsScene();
    if (s_Manager == nullptr || scene == nullptr)
        return;
    physkit::CapsuleControllerDesc desc;
    // The kit takes the cosine of the steepest slope: 45 degrees gives about 0.707. Just beyond 90
    // degrees the cosine turns negative and is held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * kDegreesToRadians));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.radius = GetScaledRadius();
    desc.height = GetScaledHeight();
    desc.interactionFlag = 2;
    desc.userData = this;
    desc.callback = &s_HitReport;
    desc.position = Extended(GetTransform().TransformPoint(m_Center));
    // Cleanup also unlinks the node, so the push_back below cannot link it twice.
    if (m_Controller != nullptr)
        Cleanup();
    m_Controller = s_Manager->CreateController(scene, desc);
    // A controller the kit refuses leaves the component without one.
    if (m_Controller == nullptr)
    {
        ErrorStringObject("The character controller could not be created.", this);
        return;
    }
    // Borrowed: the shape belongs to the controller's actor, so Cleanup drops the pointer without
    // releasing it.
    m_Shape = m_Controller->GetActor()->GetShape(0);
    m_Shape->SetUserData(this);
    m_Shape->SetGroup(GetGameObject()->GetLayer());
    m_Controller->SetCollision(m_DetectCollisions);
    s_Controllers.push_back(m_ControllerNode);
}

// Replaces the base version, which would release the shape or its actor behind the controller's
// back.
void CharacterController::Cleanup()
{
    if (m_Controller == nullptr)
        return;
    if (s_Manager != nullptr)
        s_Manager->ReleaseController(m_Controller);
    m_Controller = nullptr;
    m_ControllerNode.RemoveFromList();
    m_Shape = nullptr;
}

void CharacterController::TransformChanged(int mask)
{
    // May rebuild the controller after a parent change, so m_Controller is checked only
    // afterwards.
    Collider::TransformChanged(mask);
    if (m_Controller == nullptr)
        return;
    if ((mask & kScaleChanged) != 0)
        ApplyScaledSize();
    if ((mask & kPositionChanged) != 0)
        PlaceAtTransform();
}

uint32_t CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    return m_Controller->Move(motion, 0xFFFFFFFFu, m_MinMoveDistance);
}
