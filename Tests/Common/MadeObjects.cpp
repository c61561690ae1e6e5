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
    // Components the engine added (the repair of a loaded game object adds a
    // Transform) are kept too, so that they are destroyed with the rest.
    std::vector<int> detached;
    for (int instanceID : m_InstanceIDs)
    {
        GameObject* gameObject = dynamic_pptr_cast<GameObject>(Object::IDToPointer(instanceID));
        while (gameObject != nullptr && gameObject->GetComponentCount() > 0)
        {
            int last = gameObject->GetComponentCount() - 1;
            if (Component* component = gameObject->GetComponentPtrAtIndex(last))
                detached.push_back(component->GetInstanceID());
            gameObject->RemoveComponentAtIndex(last);
        }
    }
    m_InstanceIDs.insert(m_InstanceIDs.end(), detached.begin(), detached.end());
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
