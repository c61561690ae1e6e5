// The stored forms of the physics classes: each class's fields in order,
// with their type names, the meta flags the class gives them (not those the
// visitor adds by itself) and the class's type-tree version.

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <string>
#include <vector>

namespace
{

// One direct child of the type tree's root. The flags are what remains after the visitor's own
// bits are masked out, so expected values list only those the class asked for.
struct Field
{
    std::string name;
    std::string type;
    TransferMetaFlags flags;
};

struct StoredForm
{
    int version;
    std::vector<Field> fields;
};

// The object's own transfer code runs against a visitor that records fields instead of reading or
// writing values, so the result is the order in which the class really stores them. Only the first
// level is kept: a Vector3f is one entry, and its components are not looked at.
StoredForm StoredFormOf(Object& object)
{
    TypeTree root;
    TypeTreeTransfer transfer(root, kNoTransferInstructionFlags, nullptr, 0);
    object.TransferTypeTree(transfer);
    // The version is taken from the root after the transfer has run, because it is the class's
    // transfer code that sets it.
    StoredForm form{root.version, {}};
    for (const TypeTree& child : root.children)
        form.fields.push_back({child.fieldName, child.typeName,
                               child.metaFlags & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag | kVectorLikeMask)});
    return form;
}

void ExpectStoredForm(Object& object, const StoredForm& expected)
{
    StoredForm actual = StoredFormOf(object);
    EXPECT_EQ(expected.version, actual.version) << object.GetClassName();
    // The counts must agree before the loop, which indexes both lists by the expected length. A
    // mismatch leaves this helper only, so a test goes on to its next class. The class name in the
    // messages tells which one failed.
    ASSERT_EQ(expected.fields.size(), actual.fields.size()) << object.GetClassName();
    for (size_t i = 0; i < expected.fields.size(); ++i)
    {
        EXPECT_EQ(expected.fields[i].name, actual.fields[i].name) << object.GetClassName();
        EXPECT_EQ(expected.fields[i].type, actual.fields[i].type) << expected.fields[i].name;
        EXPECT_EQ(expected.fields[i].flags, actual.fields[i].flags) << expected.fields[i].name;
    }
}

using StoredFormTest = PhysicsTest;

TEST_F(StoredFormTest, SettingsAndMaterialsStoreTheirFieldsInOrder)
{
    // A change in order, name, type or version here means that data already stored would be read
    // differently, so an expected list should change only together with the class's stored form.
    ExpectStoredForm(Manager(), {1,
                                 {{"m_Gravity", "Vector3f", 2048},
                                  {"m_DefaultMaterial", "PPtr<PhysicMaterial>", 2048},
                                  {"m_BounceThreshold", "float", 0},
                                  {"m_SleepVelocity", "float", 0},
                                  {"m_SleepAngularVelocity", "float", 0},
                                  {"m_MaxAngularVelocity", "float", 0},
                                  {"m_MinPenetrationForPenalty", "float", 0},
                                  {"m_SolverIterationCount", "int", 0},
                                  {"m_RaycastsHitTriggers", "bool", 0},
                                  {"m_LayerCollisionMatrix", "vector", 1}}});
    PhysicMaterial* material = static_cast<PhysicMaterial*>(Object::Produce(ClassID(PhysicMaterial), 0, nullptr, CreateNormal));
    ExpectStoredForm(*material, {1,
                                 {{"m_Name", "string", 1},
                                  {"dynamicFriction", "float", 2048},
                                  {"staticFriction", "float", 2048},
                                  {"bounciness", "float", 2048},
                                  {"frictionCombine", "int", 0},
                                  {"bounceCombine", "int", 0},
                                  {"frictionDirection2", "Vector3f", 0},
                                  {"dynamicFriction2", "float", 0},
                                  {"staticFriction2", "float", 0}}});
    // The material belongs to no GameObject, so the test that made it has to destroy it.
    DestroySingleObject(material);
}

TEST_F(StoredFormTest, BodiesAndCollidersStoreTheirFieldsInOrder)
{
    // The four fields that the box, sphere, capsule and raycast colliders store ahead of their
    // own. Flags are written as numbers; 257, for example, is 256 + 1, two bits at once.
    const std::vector<Field> collider = {{"m_GameObject", "PPtr<GameObject>", 0x10061},
                                         {"m_Material", "PPtr<PhysicMaterial>", 2048},
                                         {"m_IsTrigger", "bool", 2048},
                                         {"m_Enabled", "bool", 257}};
    // Works on a copy, so the shared list stays at four fields for the next collider. Box and
    // sphere therefore come to six fields, the capsule to eight.
    auto with = [&collider](std::vector<Field> own) {
        std::vector<Field> fields = collider;
        fields.insert(fields.end(), own.begin(), own.end());
        return fields;
    };
    // The body and the three colliders are added to one GameObject, which owns them. The raycast
    // and wheel colliders further down are attached to nothing and are destroyed by hand.
    GameObject& gameObject = MakeGameObject("Stored");
    // The body is no Collider: it shares only m_GameObject with them, so its list is written out
    // in full. Its version is 2, as for box and sphere, while the capsule is still at 1.
    ExpectStoredForm(Add<Rigidbody>(gameObject), {2,
                                                   {{"m_GameObject", "PPtr<GameObject>", 0x10061},
                                                    {"m_Mass", "float", 2048},
                                                    {"m_Drag", "float", 2048},
                                                    {"m_AngularDrag", "float", 2048},
                                                    {"m_UseGravity", "bool", 2048},
                                                    {"m_IsKinematic", "bool", 0},
                                                    {"m_Interpolate", "UInt8", 0},
                                                    {"m_Constraints", "int", 1},
                                                    {"m_CollisionDetection", "int", 0}}});
    ExpectStoredForm(Add<BoxCollider>(gameObject),
                     {2, with({{"m_Size", "Vector3f", 2048}, {"m_Center", "Vector3f", 0}})});
    ExpectStoredForm(Add<SphereCollider>(gameObject),
                     {2, with({{"m_Radius", "float", 2048}, {"m_Center", "Vector3f", 0}})});
    ExpectStoredForm(Add<CapsuleCollider>(gameObject), {1, with({{"m_Radius", "float", 2048},
                                                                 {"m_Height", "float", 2048},
                                                                 {"m_Direction", "int", 0},
                                                                 {"m_Center", "Vector3f", 0}})});
    // Built but not registered: made through its factory directly.
    RaycastCollider* raycast = static_cast<RaycastCollider*>(
        ProduceObject<RaycastCollider>(&GetKestromDefaultAllocator(), CreateNormal));
    ExpectStoredForm(*raycast, {1, with({{"m_Center", "Vector3f", 2048}, {"m_Length", "float", 2048}})});
    DestroySingleObject(raycast);
    // Nor is the wheel, which stores none of the Collider's fields.
    WheelCollider* wheel = static_cast<WheelCollider*>(
        ProduceObject<WheelCollider>(&GetKestromDefaultAllocator(), CreateNormal));
    // The list is written without the helper because m_Material, m_IsTrigger and m_Enabled are not
    // stored for a wheel; only m_GameObject is the same.
    ExpectStoredForm(*wheel, {1,
                              {{"m_GameObject", "PPtr<GameObject>", 0x10061},
                               {"m_Center", "Vector3f", 0},
                               {"m_Radius", "float", 2048},
                               {"m_SuspensionDistance", "float", 2048},
                               {"m_SuspensionSpring", "JointSpring", 2048},
                               {"m_Mass", "float", 2048},
                               {"m_ForwardFriction", "WheelFrictionCurve", 0},
                               {"m_SidewaysFriction", "WheelFrictionCurve", 0}}});
    // Reset is not called on the wheel, so these are the values its constructor leaves, compared
    // as a whole curve. The radius of 0 shows the same: code that makes a wheel through the
    // factory must call Reset to get usable defaults.
    const WheelFrictionCurve constructed = {1.0f, 0.02f, 2.0f, 0.01f, 1000000.0f};
    EXPECT_TRUE(wheel->GetForwardFriction() == constructed);
    EXPECT_FLOAT_EQ(0.0f, wheel->GetRadius()) << "the constructor's values until Reset";
    DestroySingleObject(wheel);
}

} // namespace
