/*
 * Runs the physics tests' world and records what game objects hear in it. PhysicsTest starts the
 * engine with the classes bound here, then gives each test an installed world that Step advances
 * one fixed update at a time. Messages sent during a step reach MessageInterest, whose handlers
 * turn each into a HeardMessage, append it to one static list and then call the test's callback if
 * there is one. List and callback are shared by every instance, so SetUp clears both.
 */
#include "Tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/FixedJoint.h"
#include "Runtime/Dynamics/PhysicsMessages.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/TerrainCollider.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/Filters/Mesh/RegisterMeshClasses.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
// The engine's registry holds only its listed classes: a class left out of
// it is entered here for the tests alone, under its own class ID.
template <class T, int kBaseClassID>
void RegisterUnlistedClass()
{
    // The lambda captures nothing: the class and its base ID come from the template arguments, so
    // each instantiation has its own registration function. The two callbacks after it are left
    // null.
    RegisterClassCallbacks(
        T::GetClassIDStatic(),
        [] {
            Object::RegisterClass(T::GetClassIDStatic(), kBaseClassID, T::GetClassStringStatic(), sizeof(T),
                                  &ProduceObject<T>, false);
        },
        nullptr, nullptr);
}

void BindPhysicsTestClasses()
{
    // InitializeClass is handed over here so that the message handlers are registered along with
    // the class.
    RegisterClassImplementation<MessageInterest>(&MessageInterest::InitializeClass);
    RegisterShellClasses();
    RegisterMeshClasses();
    RegisterPhysicsClasses();
    // Built but never registered by the engine: only tests make them.
    RegisterUnlistedClass<FixedJoint, ClassID(Joint)>();
    RegisterUnlistedClass<SpringJoint, ClassID(Joint)>();
    RegisterUnlistedClass<CharacterJoint, ClassID(Joint)>();
    RegisterUnlistedClass<WheelCollider, ClassID(Collider)>();
    RegisterUnlistedClass<TerrainCollider, ClassID(Collider)>();
    RegisterUnlistedClass<TerrainData, ClassID(NamedObject)>();
}
} // namespace

// Ties each message to its handler. The parameter type must fit the data kind beside it: a
// Collider for triggers, a CollisionRecord for collisions, a float for a joint break. Which
// collision messages a game object asks for is a separate matter, decided by the mask.
void MessageInterest::InitializeClass()
{
    REGISTER_MESSAGE(MessageInterest, kOnTriggerEnter, OnTriggerEnter, Collider*, kMessageDataCollider);
    REGISTER_MESSAGE(MessageInterest, kOnTriggerStay, OnTriggerStay, Collider*, kMessageDataCollider);
    REGISTER_MESSAGE(MessageInterest, kOnTriggerExit, OnTriggerExit, Collider*, kMessageDataCollider);
    REGISTER_MESSAGE(MessageInterest, kOnCollisionEnter, OnCollisionEnter, CollisionRecord*, kMessageDataCollision);
    REGISTER_MESSAGE(MessageInterest, kOnCollisionStay, OnCollisionStay, CollisionRecord*, kMessageDataCollision);
    REGISTER_MESSAGE(MessageInterest, kOnCollisionExit, OnCollisionExit, CollisionRecord*, kMessageDataCollision);
    REGISTER_MESSAGE(MessageInterest, kOnJointBreak, OnJointBreak, float, kMessageDataFloat);
    REGISTER_MESSAGE(MessageInterest, kOnControllerColliderHit, OnControllerColliderHit, void*,
                     kMessageDataControllerHit);
}

void MessageInterest::OnJointBreak(float impulse)
{
    HeardMessage heard;
    heard.receiver = GetGameObject()->GetName();
    heard.message = "OnJointBreak";
    heard.impulse = impulse;
    // Recorded before the callback runs, so a callback that looks at Heard() finds this message as
    // the last one. It is passed the local copy and may therefore clear the list.
    Heard().push_back(heard);
    if (OnHeard())
        OnHeard()(heard);
}

std::vector<HeardMessage>& MessageInterest::Heard()
{
    static std::vector<HeardMessage> s_Heard;
    return s_Heard;
}

// Returned by reference so that a test can assign to it. It may be empty, and calling an empty
// std::function throws, hence the check before each call.
std::function<void(const HeardMessage&)>& MessageInterest::OnHeard()
{
    static std::function<void(const HeardMessage&)> s_OnHeard;
    return s_OnHeard;
}

// Names are copied as strings, so an entry stays readable after the objects are destroyed. The
// other collider must not be null and must still have its game object.
void MessageInterest::HearTrigger(const char* message, Collider* other)
{
    HeardMessage heard;
    heard.receiver = GetGameObject()->GetName();
    heard.message = message;
    heard.other = other->GetGameObject()->GetName();
    Heard().push_back(heard);
    if (OnHeard())
        OnHeard()(heard);
}

void MessageInterest::HearCollision(const char* message, CollisionRecord* record)
{
    HeardMessage heard;
    heard.receiver = GetGameObject()->GetName();
    heard.message = message;
    heard.other = record->GetOtherCollider()->GetGameObject()->GetName();
    // A record can arrive without contact points; the normal then keeps its zero default, as
    // front() on an empty container is undefined.
    if (!record->points.empty())
        heard.normal = record->GetNormal(record->points.front());
    heard.relativeVelocity = record->GetRelativeVelocity();
    Heard().push_back(heard);
    if (OnHeard())
        OnHeard()(heard);
}

// The mask is stored before the game object is told, so that whenever it asks for the supported
// messages it gets the new value. The component must already be on a game object.
void MessageInterest::SetMask(int mask)
{
    m_Mask = mask;
    GetGameObject()->SetSupportedMessagesDirty();
}

void PhysicsTest::SetUp()
{
    EnsureSceneEngineStarted(&BindPhysicsTestClasses);
    SceneTest::SetUp();
    MessageInterest::Heard().clear();
    MessageInterest::OnHeard() = nullptr;
    m_World.Install();
}

// The callback goes first: it may hold references to locals of the finished test, and taking down
// the scene could still send messages. The world is removed last, so that components released with
// the scene still find their kit.
void PhysicsTest::TearDown()
{
    MessageInterest::OnHeard() = nullptr;
    SceneTest::TearDown();
    m_World.Remove();
}

// The father is set before the position, so the position is a world position even under a parent
// that is not at the origin.
GameObject& PhysicsTest::MakeAt(const char* name, const Vector3f& position, Transform* father)
{
    Transform& transform = MakeTransform(name, father);
    transform.SetPosition(position);
    return *transform.GetGameObject();
}

// Calls the manager directly and bypasses the player loop, so no frame interpolation comes between
// a step and the checks.
void PhysicsTest::Step(int count)
{
    for (int i = 0; i < count; ++i)
        Manager().FixedUpdate();
}

// Null also when the collider has no shape. The cast relies on the actor's user data being a
// Rigidbody pointer or null.
Rigidbody* BodyOfShape(const Collider& collider)
{
    physkit::Shape* shape = collider.GetShapeIfExists();
    return shape != nullptr ? static_cast<Rigidbody*>(shape->GetActor().GetUserData()) : nullptr;
}
