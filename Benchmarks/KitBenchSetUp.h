#pragma once
// What the sprite kit's benchmarks do to set up their scene once: scripts
// for the first-pass classes they add, the host scripts' answers (empty when
// they found no failure) and the Start of what the scripts made.

#include <initializer_list>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingUtility.h"

// False when the first-pass assembly or one of the classes is missing.
inline bool MakeFirstPassScripts(MonoManager& manager, std::initializer_list<const char*> classNames)
{
    MonoImage* firstPass = manager.GetAssemblyImage(3);
    if (firstPass == nullptr)
        return false;
    for (const char* className : classNames)
    {
        MonoClass* klass = mono_class_from_name(firstPass, "", className);
        if (klass == nullptr || CreateScriptForClass(klass) == nullptr)
            return false;
    }
    return true;
}

inline bool KitChecksPassed(MonoObject* failures)
{
    return failures != nullptr && MonoStringToCpp(reinterpret_cast<MonoString*>(failures)).empty();
}

// The made objects' Start, as the next frame would run it.
inline void StartMadeObjects()
{
    GetDelayedCallManager().Update(DelayedCallManager::kRunStartOfFrame);
    GetBehaviourManager().Update();
}
