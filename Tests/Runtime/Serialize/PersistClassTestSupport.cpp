/*
 * Fills the class registry on the first SetUp and skips the work afterwards through a static flag;
 * BuildClassRegistry comes last, after the registering calls.
 */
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
