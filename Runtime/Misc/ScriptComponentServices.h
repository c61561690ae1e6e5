#pragma once
// What the component rules (GameObjectUtility) need of the scripting host:
// the fields of script assets (class MonoScript), the state of script
// components (class MonoBehaviour), a few queries on managed classes and the
// required component types that script classes declare. The scripting host
// implements this over its runtime and installs it at start-up; while none
// is installed, no script can be found and script components cannot be added.
//
// Engine headers never see the runtime's own types: a managed class is an
// opaque ScriptingClass, a script asset is passed as the engine Object it is.

#include <string>
#include <vector>

class Object;
struct ScriptingClass;
namespace Kestrom
{
class Component;
}

// The kind value the scripting host gives a script when it binds it to its class.
enum ScriptKind
{
    kScriptNotCompiled = -1,
    kScriptIsBehaviour = 0,
    kScriptClassNotFound = 4,
    kScriptIsAbstractOrInterface = 5,
    // Any other value: the class does not derive from MonoBehaviour.
};

// Type attribute bits of a managed class.
enum ScriptingClassAttributes
{
    kScriptingClassInterface = 0x20,
    kScriptingClassAbstract = 0x80,
};

class ScriptComponentServices
{
public:
    virtual ~ScriptComponentServices() {}

    // ---- Script assets ----------------------------------------------------------------------

    virtual int GetScriptKind(Object& script) = 0;
    virtual bool IsEditorScript(Object& script) = 0;
    // Null when the script is bound to no class.
    virtual ScriptingClass* GetScriptClass(Object& script) = 0;
    // The script whose class has the name, or null.
    virtual Object* FindScriptByClassName(const std::string& className) = 0;
    // The script of the class, or null when there is none.
    virtual Object* FindScriptByClass(ScriptingClass* scriptingClass) = 0;

    // ---- Managed classes ----------------------------------------------------------------------

    virtual int GetClassAttributes(ScriptingClass* scriptingClass) = 0;
    // A generic type definition or an instantiation of one.
    virtual bool IsGenericClass(ScriptingClass* scriptingClass) = 0;
    virtual std::string GetClassName(ScriptingClass* scriptingClass) = 0;
    virtual std::string GetClassNamespace(ScriptingClass* scriptingClass) = 0;
    // The class is parent or derives from it (interfaces counted).
    virtual bool IsSameOrSubclass(ScriptingClass* scriptingClass, ScriptingClass* parent) = 0;
    // The managed class registered for an engine class, or null.
    virtual ScriptingClass* ClassIDToManagedClass(int classID) = 0;
    // The types the class declares as required, in declaration order, null
    // entries included; false when the class gives no list.
    virtual bool GetRequiredComponentTypes(ScriptingClass* scriptingClass,
                                           std::vector<ScriptingClass*>& outTypes) = 0;

    // ---- Script components ------------------------------------------------------------------

    virtual Object* GetBehaviourScript(Kestrom::Component& behaviour) = 0;
    // A script equal to the current one is left alone.
    virtual void SetBehaviourScript(Kestrom::Component& behaviour, Object* script) = 0;
    // The class of the behaviour's managed instance; null when it has none.
    virtual ScriptingClass* GetBehaviourInstanceClass(Kestrom::Component& behaviour) = 0;
    // Its own being-destroyed flag, set when its destruction callbacks have begun.
    virtual bool IsBehaviourBeingDestroyed(Kestrom::Component& behaviour) = 0;
};

// Null uninstalls. Main thread.
void SetScriptComponentServices(ScriptComponentServices* services);
ScriptComponentServices* GetScriptComponentServices();
