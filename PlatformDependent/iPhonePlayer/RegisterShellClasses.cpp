/*
 * Registers TimeManager and InputManager, one template call each, as the implementations of their
 * engine classes.
 */
#include "PlatformDependent/iPhonePlayer/RegisterShellClasses.h"

#include "Runtime/BaseClasses/EngineClassList.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"

void RegisterShellClasses()
{
    RegisterClassImplementation<TimeManager>();
    RegisterClassImplementation<InputManager>();
}
