#include "Tests/Common/MadeObjects.h"

#include "Runtime/BaseClasses/GameObject.h"

Object* MadeObjects::Produce(int classID)
{
    Object* object = Object::Produce(classID, 0, nullptr, CreateNormal);
    if (object != nullptr)
        Keep(object->GetInstanceID());
    return object;
}

void MadeObjects::DetachComponents()
{
    for (int instanceID : m_InstanceIDs)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        while (gameObject != nullptr && gameObject->GetComponentCount() > 0)
            gameObject->RemoveComponentAtIndex(gameObject->GetComponentCount() - 1);
    }
}

void MadeObjects::DestroySurvivors()
{
    for (int instanceID : m_InstanceIDs)
        DestroySingleObject(Object::IDToPointer(instanceID));
    m_InstanceIDs.clear();
}

void ObjectMakingTest::TearDown()
{
    m_Made.DetachComponents();
    m_Made.DestroySurvivors();
}
