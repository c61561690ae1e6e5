#pragma once
// What the internal calls of Object, Component, GameObject and
// ScriptableObject share that needs the scripting host's knowledge of script
// classes: components by managed type or by name (engine and script classes
// alike), every loaded object of a managed type, reference comparison that
// counts destroyed objects as null, tag names, destruction from scripts and
// the native side of a ScriptableObject made with `new`. Main thread only.

#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class MonoScript;
class Object;
namespace Kestrom
{
class GameObject;
}

// The first component of the type (an engine class, or a script class,
// base class or interface) in component order; null when none.
MonoObject* GetComponentOfType(Kestrom::GameObject& gameObject, MonoReflectionType* type);
// Every such component, in component order. The array's element class is
// the type when typedArray, else Component. Null for a type that is no class.
MonoArray* GetComponentsOfType(Kestrom::GameObject& gameObject, MonoReflectionType* type, bool typedArray);
// By engine component class name, else by script class name (subclasses found too).
MonoObject* GetComponentByName(Kestrom::GameObject& gameObject, const std::string& name);

// Every live object of the type in instance-ID order: not persistent, not
// hidden with hide flag 4, and on an active game object where it is one or
// has one (run-time ScriptableObjects always count). Null, logged, for a
// type that is no engine object class.
MonoArray* FindObjectsOfType(MonoReflectionType* type);

// A new array of the element class holding the objects in order.
MonoArray* CreateObjectArray(MonoClass* elementClass, const std::vector<MonoObject*>& objects);

// A null reference and one whose object is gone are both null.
bool CompareBaseObjects(MonoObject* lhs, MonoObject* rhs);

// The tag's number; raises "Tag: %s is not defined!" for an unknown name.
int TagToID(MonoString* tagName);

// Destroys after delay seconds. With no delay a behaviour is disabled at
// once, and a game object's behaviours and those of its direct children.
void DestroyObjectFromScripting(Object* object, float delay);
void DestroyObjectImmediateFromScripting(Object* object);
void DisableAllBehaviours(Kestrom::GameObject& gameObject);

// The script of a ScriptableObject class, or null with the reason logged.
MonoScript* FindScriptForCreateInstance(MonoClass* klass);
// The ScriptableObject constructor: an instance the engine did not make
// gets its native object (with a warning to use CreateInstance).
void CreateScriptableObjectFromManaged(MonoObject* instance);
