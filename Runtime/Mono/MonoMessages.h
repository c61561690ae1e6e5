#pragma once
// Calls by name into script components: the SendMessage family over a game
// object, its parents or its children, and the script component's general
// engine-message handler. Main thread only.

#include "Runtime/Scripting/ScriptingTypes.h"

namespace Kestrom
{
class GameObject;
}
using Kestrom::GameObject;

// Calls the method on every script component (class 114 exactly) of the
// active game object that has it, in component order; a returned enumerator
// runs as a coroutine. True when at least one had the method. Nothing is
// logged here: the callers decide.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then each ancestor's, nearest first.
bool SendScriptMessageUpwards(GameObject& gameObject, const char* methodName, MonoObject* argument);
// The game object, then its children depth first, in child order.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, MonoObject* argument);
// The same with the managed method name (GameObject's internal calls).
bool SendScriptMessageManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument);
bool SendScriptMessageUpwardsManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument);
bool BroadcastScriptMessageManaged(GameObject& gameObject, MonoString* methodName, MonoObject* argument);

// The physics bindings' conversion of a native collision record into a
// managed Collision, seen from the side the record names. Until they
// install it, collision messages pass null.
typedef MonoObject* ScriptCollisionConverter(void* nativeCollision);
void SetScriptCollisionConverter(ScriptCollisionConverter* converter);

// Class 114's initialisation: its general handler and has-handler test.
void InitializeScriptComponentClass();

// Fills (or empties) the player loop's hooks for the plug-in message queue
// and the records managed finalizers let go of.
void InstallScriptLoopHooks(bool install);
