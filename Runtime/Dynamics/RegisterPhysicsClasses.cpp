/*
 * Hands each physics class to the class registry, some with a start-up callback and two,
 * PhysicsManager and ConfigurableJoint, with a teardown callback as well. Nothing is simulated or
 * created here; the callbacks are passed on as function pointers.
 */
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

void RegisterPhysicsClasses()
{
    // The manager's pair brings up and tears down the SDK and both scenes, which the other
    // classes' kit objects depend on.
    RegisterClassImplementation<PhysicsManager>(&PhysicsManager::InitializeClass, &PhysicsManager::CleanupClass);
    // This callback registers the handler through which a body hears of Transform changes; without
    // it bodies would not follow their Transforms.
    RegisterClassImplementation<Rigidbody>(&Rigidbody::InitializeClass);
    RegisterClassImplementation<PhysicMaterial>();
    RegisterClassImplementation<Collider>(&Collider::InitializeClass);
    RegisterClassImplementation<BoxCollider>();
    RegisterClassImplementation<SphereCollider>();
    RegisterClassImplementation<CapsuleCollider>();
    RegisterClassImplementation<MeshCollider>(&MeshCollider::InitializeClass);
    RegisterClassImplementation<CharacterController>();
    RegisterClassImplementation<ConstantForce>();
    // Of the joint kinds only these two are registered; the fixed, spring
    // and character joints exist but level data and scripts cannot make them.
    RegisterClassImplementation<Joint>();
    RegisterClassImplementation<HingeJoint>();
    RegisterClassImplementation<ConfigurableJoint>(&ConfigurableJoint::InitializeClass,
                                                   &ConfigurableJoint::CleanupClass);
}
