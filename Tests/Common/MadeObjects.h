#pragma once
// The objects a test made, kept by instance ID, so that its fixture can
// destroy at the end those still alive, whatever the test destroyed itself;
// and a fixture base whose Make keeps what it makes.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Utilities/Allocator.h"

#include <gtest/gtest.h>

#include <vector>

// An object of a class the program never registered, given an instance ID
// like any other, so that its game object finds and destroys it with the rest.
template <class T>
T* ProduceUnlisted()
{
    Object* object = ProduceObject<T>(&GetKestromDefaultAllocator(), CreateNormal);
    return object != nullptr ? static_cast<T*>(object->AllocateAndAssignInstanceID()) : nullptr;
}

class MadeObjects
{
public:
    // Produces a registered class with the default allocator (CreateNormal)
    // and keeps it; null, and nothing kept, when the class cannot be produced.
    Object* Produce(int classID);
    template <class T>
    T* Produce()
    {
        return static_cast<T*>(Produce(T::GetClassIDStatic()));
    }
    // An object made another way.
    void Keep(int instanceID) { m_InstanceIDs.push_back(instanceID); }

    const std::vector<int>& GetInstanceIDs() const { return m_InstanceIDs; }

    // Takes the components off every kept game object that is still alive,
    // so that the objects can then be destroyed in any order, and keeps them
    // (those the engine added too). Only for real
    // game objects: a test class bound to the game object's class ID would be
    // taken for one.
    void DetachComponents();
    // Destroys every kept object that is still alive and forgets them all.
    void DestroySurvivors();

private:
    std::vector<int> m_InstanceIDs;
};

// Destroys at the end every object the test made with Make that is still
// alive, components detached first.
class ObjectMakingTest : public ::testing::Test
{
protected:
    void TearDown() override;

    // Produces a registered class with the default allocator (CreateNormal).
    template <class T>
    T* Make()
    {
        return m_Made.Produce<T>();
    }

private:
    MadeObjects m_Made;
};
