#pragma once
// The rules for which components a game object may carry, and the operations
// that add, remove and destroy components and game objects by them. Two
// tables state the rules: which component classes require which others, and
// which classes may appear more than once on one game object; script classes
// add their own requirements through the scripting host
// (ScriptComponentServices.h).
//
// A refusal leaves every object unchanged and gives its reason as text: in
// the caller's error text (a failure with no error text given is silent) or
// logged as an error by the operation itself. Main thread only.
//
// Sections: tables - adding - removing and destroying - creating - queries.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/ScriptComponentServices.h"

#include <string>
#include <vector>

class Behaviour;

// ---- Tables (built on the first query, never changed afterwards) ------------------------

// Ascending, distinct class IDs a component of the class requires (empty when none).
const std::vector<int>& FindRequiredComponentsForComponent(int classID);
bool DoesComponentAllowMultipleInclusion(int classID);

// ---- Adding ---------------------------------------------------------------------------------------

// A new component of the class (with the script for class MonoBehaviour),
// after the components it requires, which are added first; null with the
// reason in error when refused. Required components already added stay
// when a later step fails.
Component* AddComponent(GameObject& gameObject, int classID, Object* script, std::string* error);
// By class name ("KestromEngine." may lead) or by a script class's name.
Component* AddComponentByName(GameObject& gameObject, const std::string& name, std::string* error);
// Each name of the null-terminated list in order; a failure is logged and the next name tried.
void AddComponents(GameObject& gameObject, const char* const* componentNames);
// A component of the class with its requirements; a refusal is logged. The
// game object's repair after loading adds a missing Transform through this
// (install it with SetAddComponentFunction at start-up).
Component* AddComponentAndLogFailure(GameObject& gameObject, int classID);

// ---- Removing and destroying ----------------------------------------------------------------

// Whether the component may be removed now: not a Transform, and nothing
// on its game object depends on it unless another of its class stays.
bool CanRemoveComponent(Component& component, std::string* error);
// Destroys an object, a component or a game object with its hierarchy
// immediately. Without force a component others depend on is kept (logged).
// Refused during physics trigger and contact callbacks, and for a game
// object whose hierarchy is already being destroyed (from that destruction's
// callbacks). Postponed while a script constructor runs
// (PostponedDestruction.h). Callbacks run on the way may destroy the same
// objects: each is destroyed once.
void DestroyObjectHighLevel(Object* object, bool forceDestroy = false);
// Tells every game object of the hierarchy first (pre-order), detaches the
// root from its father, then destroys children before fathers and each game
// object's components before the game object.
void DestroyGameObjectHierarchy(GameObject& gameObject);

// ---- Creating ---------------------------------------------------------------------------------------

// A new active game object with the components of the null-terminated list:
//   CreateGameObject("Cube", "Transform", "MeshFilter", "MeshRenderer", nullptr);
// Null when no game object can be produced (the class is not bound), or
// when a script woken by its components destroyed it.
GameObject* CreateGameObject(const char* name, ...) __attribute__((sentinel));
// Reset, SmartReset and AwakeFromLoad from creation, in that order.
void ResetAndAwakeFromLoad(Object& object);

// The game objects of the transform's children, in child order, as instance
// IDs: a walk that runs scripts finds each again and skips those they destroyed.
std::vector<int> ChildGameObjectIDs(GameObject& gameObject);

// ---- Queries ---------------------------------------------------------------------------------------------

// To every active game object, in ascending instance ID order; objects
// destroyed or deactivated by an earlier delivery are skipped.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data);
// Active tagged game objects only: tag 0 finds nothing.
GameObject* FindGameObjectWithTag(UInt32 tag);
void FindGameObjectsWithTag(UInt32 tag, std::vector<GameObject*>& outGameObjects);
// The enabled Camera of the first active game object tagged "MainCamera"; null when none.
Behaviour* FindMainCamera();
// For a class other than MonoBehaviour the game object's QueryComponent; for
// MonoBehaviour the first script component whose managed class is the
// script's class or derives from it.
Component* FindComponentByClassOrScript(GameObject& gameObject, int classID, Object* script);
// Whether the component's managed class is the given class or derives from it.
bool ComponentMatchesManagedClass(Component& component, ScriptingClass* managedClass);
// "null", or "<name> (<type>)" with the script's full class name or "KestromEngine.<class>".
std::string GetObjectDescription(Object* object);
// "<script name> (Script)" for a script component whose script resolves, else the class name.
std::string GetComponentDisplayName(Component& component);
// The object when its class derives from MonoBehaviour, else null.
Behaviour* CastToMonoBehaviour(Object* object);
