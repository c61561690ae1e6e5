#pragma once
// The class registry: class ID -> class record (base, factory, name, size,
// abstract), name -> class ID, and the derivation matrix built from them.
//
// It is filled once at start-up, on the main thread, before other threads
// exist: the start-up class list enters three callbacks per class ID
// (RegisterClassCallbacks), then BuildClassRegistry runs every register
// callback (each enters its base first) and builds the matrix. Afterwards it
// is read without locks, also from loading threads.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Allocator.h"

#include <new>
#include <string>

struct ClassRegistration
{
    const ClassRegistration* base; // null for Object
    ObjectFactory* factory;        // null for Object, abstract classes and classes not built
    int classID;
    std::string name;
    size_t size; // instance size as the factory allocates it
    bool isAbstract;
};

typedef void ClassCallback();

// Stores the register, initialise and cleanup callbacks of a class ID (any may
// be null). An ID that already holds callbacks is reported, then overwritten.
void RegisterClassCallbacks(int classID, ClassCallback* registerClass, ClassCallback* initializeClass,
                            ClassCallback* cleanupClass);
// Runs every register callback and builds the derivation tables.
void BuildClassRegistry();
// Initialise callbacks in ascending class ID (after the job scheduler exists).
void InitializeAllClasses();
// Cleanup callbacks in ascending class ID, then the callback table is
// discarded; the class records stay until the process ends.
void CleanupAllClasses();

// The factory of every concrete class: allocates the instance through the
// allocator and constructs it with the allocator and the mode. Its instance ID
// is still 0.
template <class T>
Object* ProduceObject(BaseAllocator* allocator, ObjectCreationMode mode)
{
    void* memory = allocator->Allocate(sizeof(T));
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(allocator, mode);
}
