#pragma once
// What the object model needs of the scripting host to keep an engine
// object's managed wrapper: garbage-collector handles and the wrapper's field
// that caches the address of its native object. The scripting host implements
// this over its runtime and installs it at start-up; until then no wrapper
// exists. Engine headers never see the runtime's own types: a wrapper is an
// opaque ScriptingObject.

#include <cstdint>

class Object;
struct ScriptingObject;

class ScriptingWrapperBackend
{
public:
    virtual ~ScriptingWrapperBackend() {}

    // A strong handle that also pins the wrapper; never 0.
    virtual uint32_t NewPinnedHandle(ScriptingObject* wrapper) = 0;
    // A weak handle that keeps tracking the wrapper through resurrection; never 0.
    virtual uint32_t NewWeakHandle(ScriptingObject* wrapper) = 0;
    // The handle's wrapper, or null once a weak handle's wrapper was collected.
    virtual ScriptingObject* GetHandleTarget(uint32_t handle) = 0;
    virtual void FreeHandle(uint32_t handle) = 0;
    // Sets the wrapper's cached native-object address; null when the object
    // lets go of its wrapper, so scripts holding the wrapper see a destroyed
    // object instead of a dangling one.
    virtual void SetNativeObjectPointer(ScriptingObject* wrapper, Object* object) = 0;
};

// A native record's managed holder lets go of the record: the holder's first
// field (the record's address, right after the object header) is cleared,
// the handle freed and zeroed. Nothing without a backend or handle.
void ReleaseTrackedReference(uint32_t& handle);

// Null uninstalls. Main thread, before and after the scripting host runs.
void SetScriptingWrapperBackend(ScriptingWrapperBackend* backend);
ScriptingWrapperBackend* GetScriptingWrapperBackend();
