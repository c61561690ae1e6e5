#include "Runtime/Dynamics/RegisterPhysicsClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"

void RegisterPhysicsClasses()
{
    RegisterClassImplementation<PhysicsManager>(&PhysicsManager::InitializeClass, &PhysicsManager::CleanupClass);
    RegisterClassImplementation<Rigidbody>(&Rigidbody::InitializeClass);
    RegisterClassImplementation<PhysicMaterial>();
    RegisterClassImplementation<Collider>(&Collider::InitializeClass);
    RegisterClassImplementation<BoxCollider>();
    RegisterClassImplementation<SphereCollider>();
    RegisterClassImplementation<CapsuleCollider>();
    RegisterClassImplementation<ConstantForce>();
}
