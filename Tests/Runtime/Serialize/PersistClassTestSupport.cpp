#include "Tests/Runtime/Serialize/PersistClassTestSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/BaseClasses/EngineInitialization.h"
#include "Runtime/Misc/RegisterPersistClasses.h"

void PersistClassTest::SetUp()
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        s_Registered = true;
        RegisterGameObjectClasses();
        RegisterPersistClasses();
        RegisterClassImplementation<ShaderDouble>();
        RegisterAllClasses();
        BuildClassRegistry();
    }
}

void PersistClassTest::TearDown()
{
    for (int instanceID : m_Made)
        DestroySingleObject(Object::IDToPointer(instanceID));
    m_Made.clear();
}

Object* PersistClassTest::MakeOfClass(int classID)
{
    Object* object = Object::Produce(classID, 0, nullptr, CreateNormal);
    if (object != nullptr)
        m_Made.push_back(object->GetInstanceID());
    return object;
}
