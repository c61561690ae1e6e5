#pragma once
// The start-up class list. The listed classes (ClassIDs.h) are data: ID,
// name, base and abstract flag. What the engine has built of a class - its
// factory, instance size and its initialise and cleanup callbacks - is bound
// to its ID by the subsystem that owns it, one line per class, in that
// subsystem's registration function:
//
//   void RegisterPhysicsClasses()
//   {
//       RegisterClassImplementation<Rigidbody>();
//       RegisterClassImplementation<Collider>(&Collider::InitializeClass, &Collider::CleanupClass);
//   }
//
// Bindings may come before or after RegisterAllClasses, but before
// BuildClassRegistry (factories) and InitializeAllClasses (callbacks). A
// listed class that nothing binds is still registered, without a factory:
// producing it gives null.

#include "Runtime/BaseClasses/ClassRegistry.h"

#include <type_traits>

struct ClassImplementation
{
    ObjectFactory* factory = nullptr;
    size_t size = 0;
    ClassCallback* initializeClass = nullptr;
    ClassCallback* cleanupClass = nullptr;
};

void SetClassImplementation(int classID, const ClassImplementation& implementation);
const ClassImplementation* GetClassImplementation(int classID);

// Whether the list marks the class abstract (abstract classes get no factory).
bool IsListedClassAbstract(int classID);

template <class T>
void RegisterClassImplementation(ClassCallback* initializeClass = nullptr, ClassCallback* cleanupClass = nullptr)
{
    ClassImplementation implementation;
    if constexpr (!std::is_abstract<T>::value)
    {
        if (!IsListedClassAbstract(T::GetClassIDStatic()))
            implementation.factory = &ProduceObject<T>;
    }
    implementation.size = sizeof(T);
    implementation.initializeClass = initializeClass;
    implementation.cleanupClass = cleanupClass;
    SetClassImplementation(T::GetClassIDStatic(), implementation);
}

// Sets the derivation matrix to kEngineMaxClassID rows and enters the
// callbacks of the 77 listed classes, in list order. Binds the classes of
// the object model's own folder first. Once, by engine start-up, before
// BuildClassRegistry.
void RegisterAllClasses();
