/*
 * Prepares and clears away the small engine world in which the particle tests run, and enters four
 * classes that the class list leaves out. SetUp hands the engine a clock, a delayed-call manager
 * and a destruction function through global hooks, and TearDown takes them back. StepFrames moves
 * that same clock before each particle step. MakeObject notes instance IDs, from which TearDown
 * finds and destroys what a test left alive.
 */
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/WorldPlaying.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/MeshParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRandom.h"
#include "Runtime/Filters/Particles/WorldParticleCollider.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

namespace
{
template <class T>
void RegisterUnlistedNow()
{
    Object::RegisterClass(T::GetClassIDStatic(), T::Super::GetClassIDStatic(), T::GetClassStringStatic(), sizeof(T),
                          &ProduceObject<T>, false);
}

void DestroyHighLevel(Object* object)
{
    DestroyObjectHighLevel(object);
}
} // namespace

// One callback shared by every listener. It stays set until it is replaced, so a test that sets it
// should also clear it.
std::function<void(CollisionListener&, GameObject*)> CollisionListener::onHeard;

void CollisionListener::InitializeClass()
{
    REGISTER_MESSAGE(CollisionListener, kOnParticleCollision, Heard, GameObject*, kMessageDataGameObject);
}

void CollisionListener::Heard(GameObject* other)
{
    // Calling an empty std::function throws, so a collision heard while no test listens is dropped
    // here.
    if (onHeard)
        onHeard(*this, other);
}

// The classes off the class list: only tests enter them.
void BindDataToolTestDoubles()
{
    // Only the listener passes an InitializeClass callback, which ties the collision message to
    // Heard.
    RegisterClassCallbacks(ClassID(CollisionListener), &RegisterUnlistedNow<CollisionListener>,
                           &CollisionListener::InitializeClass, nullptr);
    RegisterClassCallbacks(ClassID(MeshParticleEmitter), &RegisterUnlistedNow<MeshParticleEmitter>, nullptr, nullptr);
    RegisterClassCallbacks(ClassID(WorldParticleCollider), &RegisterUnlistedNow<WorldParticleCollider>, nullptr,
                           nullptr);
    RegisterClassCallbacks(ClassID(LineRenderer), &RegisterUnlistedNow<LineRenderer>, nullptr, nullptr);
}

void ParticleTest::SetUp()
{
    EnsureDataToolEngineStarted();
    // Keeps one test's random draws from changing the particles of the next.
    ResetParticleRandom();
    SetGameClock(&m_Clock);
    m_DelayedCalls = Make<DelayedCallManager>();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_DelayedCalls);
    SetDelayedDestructionFunction(&DestroyHighLevel);
}

void ParticleTest::TearDown()
{
    for (int instanceID : m_Objects)
        if (GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID)))
            DestroyGameObjectHierarchy(*gameObject);
    m_Objects.clear();
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
    SetDelayedDestructionFunction(nullptr);
    SetGameClock(nullptr);
    // Puts the flag back for the next test, whatever this one set it to.
    SetWorldPlaying(true);
    ObjectMakingTest::TearDown();
}

GameObject& ParticleTest::MakeObject(const char* name, std::vector<const char*> components, const Vector3f& position)
{
    GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
    for (const char* component : components)
        AddComponent(*gameObject, Object::StringToClassID(std::string(component)), nullptr, nullptr);
    // The position is set after the components are added, so they are all created with the object
    // still at its starting place.
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    m_Objects.push_back(gameObject->GetInstanceID());
    return *gameObject;
}

void ParticleTest::StepFrames(int count)
{
    for (int i = 0; i < count; ++i)
    {
        // Time and frame number move first, so the step already sees the new frame.
        m_Clock.now += m_Clock.deltaTime;
        ++m_Clock.frame;
        ParticleEmitter::UpdateAllParticleSystems();
    }
}

void ParticleTest::RunDelayedCalls()
{
    // All mask bits are set, so no kind of delayed call is left out.
    m_DelayedCalls->Update(~0);
}
