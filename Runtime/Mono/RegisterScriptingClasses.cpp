#include "Runtime/Mono/RegisterScriptingClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Mono/MonoManager.h"

void RegisterScriptingClasses()
{
    RegisterClassImplementation<MonoManager>();
}
