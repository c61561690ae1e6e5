/*
 * Binds three classes to the start-up class list; only MonoBehaviour passes a function along,
 * InitializeScriptComponentClass, while the others register with defaults.
 */
#include "Runtime/Mono/RegisterScriptingClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoMessages.h"
#include "Runtime/Mono/MonoScript.h"

void RegisterScriptingClasses()
{
    RegisterClassImplementation<MonoBehaviour>(&InitializeScriptComponentClass);
    RegisterClassImplementation<MonoScript>();
    RegisterClassImplementation<MonoManager>();
}
