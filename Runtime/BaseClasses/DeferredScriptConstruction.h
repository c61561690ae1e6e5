#pragma once
// A copy's script components are read before the copy's references are
// remapped: their game object is still the source's. A constructor run then
// sees the source's game object, and what it adds there lands in the copy's
// list too. So while objects are copied, a script component read gets its
// instance without running its constructor and is listed here; once every
// copy is whole and remapped, the copier runs each listed constructor and
// reads the copied values into the instance again (CloneObject.cpp).

#include <vector>

class Object;

struct DeferredScriptConstruction
{
    int instanceID;
    // Runs the component's constructor on its existing instance.
    void (*construct)(Object& script);
};

// Open on this thread while the copies are read and remapped.
class ScriptConstructionDeferral
{
public:
    explicit ScriptConstructionDeferral(std::vector<DeferredScriptConstruction>& listed);
    ~ScriptConstructionDeferral();
    ScriptConstructionDeferral(const ScriptConstructionDeferral&) = delete;
    ScriptConstructionDeferral& operator=(const ScriptConstructionDeferral&) = delete;

    std::vector<DeferredScriptConstruction>& m_Listed;
};

// True, with the component listed, when a deferral is open on this thread:
// the caller makes the instance without running its constructor.
bool DeferScriptConstruction(const Object& script, void (*construct)(Object& script));
