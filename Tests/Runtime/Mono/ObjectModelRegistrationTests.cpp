// The object model's internal calls are registered under exactly the names
// the managed classes declare, and every internal call the engine assembly
// declares finds its native function.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/image.h>
#include <mono/metadata/tokentype.h>

#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// One row of the expectation table. The test sorts a copy of the members before comparing, so
// their order here is free, but repeats count: a name listed once and registered twice fails.
struct ClassCalls
{
    // The bare class name; RegisteredMembers puts the namespace in front and the "::" behind it.
    const char* className;
    // What follows "::" in a registered name, without a signature, so overloads of a method cannot
    // be told apart here.
    std::vector<std::string> members;
};

// The member names each class's bindings must register, as the managed API declares them.
const ClassCalls kExpectedCalls[] = {
    {"AudioClip", {"get_length"}},
    {"AudioSource",
     {"set_playOnAwake", "set_loop", "PlayOneShot", "INTERNAL_CALL_Pause", "INTERNAL_CALL_Stop", "Play", "set_clip",
      "get_clip", "get_time", "set_pitch", "get_pitch", "set_volume", "get_volume"}},
    {"Behaviour", {"set_enabled"}},
    {"BoxCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "INTERNAL_get_size", "INTERNAL_set_size"}},
    {"Camera",
     {"get_main", "get_nearClipPlane", "get_farClipPlane", "get_orthographicSize", "set_orthographicSize",
      "set_cullingMask", "get_pixelWidth", "get_pixelHeight", "INTERNAL_CALL_ScreenPointToRay",
      "INTERNAL_CALL_ScreenToWorldPoint", "INTERNAL_CALL_WorldToScreenPoint"}},
    {"CapsuleCollider",
     {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius", "get_height", "set_height",
      "get_direction", "set_direction"}},
    {"Collider", {"get_isTrigger", "set_isTrigger", "INTERNAL_get_bounds", "INTERNAL_CALL_Internal_Raycast"}},
    {"Component",
     {"get_transform", "get_rigidbody", "get_camera", "get_light", "get_animation", "get_renderer", "get_audio",
      "get_guiText", "get_guiTexture", "get_collider", "get_particleEmitter", "get_gameObject", "GetComponent",
      "GetComponents", "CompareTag"}},
    {"ConfigurableJoint", {"set_zMotion", "set_angularXMotion", "set_angularYMotion", "set_configuredInWorldSpace"}},
    {"Debug", {"Internal_Log", "Break", "INTERNAL_CALL_DrawLine"}},
    {"GameObject",
     {"Internal_CreateGameObject", "CreatePrimitive", "GetComponent", "GetComponentByName", "get_isStatic",
      "set_isStatic", "GetComponents", "GetComponentsWithCorrectReturnType", "get_transform", "get_rigidbody",
      "get_camera", "get_light", "get_animation", "get_constantForce", "get_renderer", "get_audio", "get_guiText",
      "get_networkView", "get_guiElement", "get_guiTexture", "get_collider", "get_hingeJoint",
      "get_particleEmitter", "get_layer", "set_layer", "get_active", "set_active", "get_tag", "set_tag",
      "CompareTag", "FindGameObjectWithTag", "FindGameObjectsWithTag", "SendMessageUpwards", "SendMessage",
      "BroadcastMessage", "AddComponent",
      "Internal_AddComponentWithType", "SampleAnimation", "PlayAnimation", "StopAnimation", "Find"}},
    {"GUIText", {"get_material"}},
    {"GUITexture", {"INTERNAL_get_color", "INTERNAL_set_color", "set_texture"}},
    {"Input",
     {"GetKeyInt", "GetKeyDownString", "GetButton", "GetMouseButton", "get_mousePosition", "get_inputString",
      "get_touchCount", "GetTouch", "get_deviceOrientation"}},
    {"Light", {"INTERNAL_get_color", "INTERNAL_set_color"}},
    {"MeshCollider",
     {"get_sharedMesh", "set_sharedMesh", "get_convex", "set_convex", "get_smoothSphereCollisions",
      "set_smoothSphereCollisions"}},
    {"Object",
     {"get_name", "set_name", "ToString", "CompareBaseObjects", "Internal_CloneSingle",
      "INTERNAL_CALL_Internal_InstantiateSingle", "Destroy", "DestroyImmediate", "DontDestroyOnLoad",
      "FindObjectsOfType"}},
    {"Physics", {"INTERNAL_get_gravity", "INTERNAL_CALL_Internal_Raycast", "IgnoreCollision"}},
    {"Random", {"Range", "RandomRangeInt"}},
    {"Rigidbody",
     {"INTERNAL_get_velocity", "INTERNAL_set_velocity", "INTERNAL_set_angularVelocity", "get_drag", "set_drag",
      "get_angularDrag", "set_angularDrag", "get_mass", "set_mass", "get_useGravity", "set_useGravity",
      "get_freezeRotation", "set_freezeRotation", "INTERNAL_get_position", "INTERNAL_set_position",
      "INTERNAL_CALL_MovePosition", "INTERNAL_CALL_MoveRotation", "set_interpolation"}},
    {"SphereCollider", {"INTERNAL_get_center", "INTERNAL_set_center", "get_radius", "set_radius"}},
    {"Time",
     {"get_time", "get_timeSinceLevelLoad", "get_deltaTime", "get_frameCount", "get_realtimeSinceStartup",
      "set_timeScale"}},
    {"Transform",
     {"INTERNAL_get_position", "INTERNAL_set_position", "INTERNAL_get_localPosition", "INTERNAL_set_localPosition",
      "INTERNAL_get_rotation", "INTERNAL_set_rotation", "INTERNAL_get_localRotation", "INTERNAL_set_localRotation",
      "INTERNAL_get_localEulerAngles", "INTERNAL_set_localEulerAngles", "INTERNAL_get_localScale",
      "INTERNAL_set_localScale", "INTERNAL_get_lossyScale", "INTERNAL_get_localToWorldMatrix",
      "INTERNAL_get_worldToLocalMatrix", "INTERNAL_CALL_TransformDirection",
      "INTERNAL_CALL_InverseTransformDirection", "INTERNAL_CALL_TransformPoint",
      "INTERNAL_CALL_InverseTransformPoint", "INTERNAL_CALL_RotateAround", "INTERNAL_CALL_RotateAroundLocal",
      "INTERNAL_CALL_LookAt", "get_parent", "set_parent", "get_root", "get_childCount", "GetChildCount",
      "GetChild", "DetachChildren", "IsChildOf", "Find"}},
};

// Filters the flat list of registered names down to one class and strips the prefix. The result
// keeps registration order and duplicates, and a class with no registrations gives an empty
// vector.
std::vector<std::string> RegisteredMembers(const std::string& className)
{
    // The closing "::" keeps a class apart from longer names that begin the same way:
    // "KestromEngine.GUIText::" does not match a GUITexture call, while "KestromEngine.GUIText"
    // alone would.
    std::string prefix = "KestromEngine." + className + "::";
    std::vector<std::string> members;
    for (const char* name : GetRegisteredInternalCallNames())
    {
        std::string fullName = name;
        // compare clamps its length to the string, so a name shorter than the prefix simply
        // differs. For Time the prefix is 20 characters long, and "KestromEngine.Time::get_time"
        // leaves "get_time".
        if (fullName.compare(0, prefix.size(), prefix) == 0)
            members.push_back(fullName.substr(prefix.size()));
    }
    return members;
}

// Checks both directions for the classes in the table: a missing registration fails, and so does
// an extra one. A class absent from the table is not looked at here, apart from MonoBehaviour at
// the end.
TEST(ObjectModelRegistration, EachClassRegistersExactlyItsCalls)
{
    // ASSERT leaves the test at once, whereas the comparisons in the loop use EXPECT, so one wrong
    // class does not hide the next.
    ASSERT_TRUE(ScriptingTestRuntime::Get().IsStarted());
    for (const ClassCalls& expected : kExpectedCalls)
    {
        // Copied because the table is const and std::sort works in place.
        std::vector<std::string> sortedExpected = expected.members;
        std::vector<std::string> registered = RegisteredMembers(expected.className);
        std::sort(sortedExpected.begin(), sortedExpected.end());
        std::sort(registered.begin(), registered.end());
        EXPECT_EQ(sortedExpected, registered) << expected.className;
    }
    // The constructor of every script: one call, the rest of MonoBehaviour's come with coroutines.
    std::vector<std::string> behaviourCalls = RegisteredMembers("MonoBehaviour");
    // Asks for presence, not equality, so further MonoBehaviour registrations leave this check
    // passing.
    EXPECT_NE(std::find(behaviourCalls.begin(), behaviourCalls.end(), ".ctor"), behaviourCalls.end());
}

// Works from the managed side: it walks the assembly's type table, picks the methods flagged as
// internal calls and asks Mono for the native function of each. Classes missing from the table
// above are therefore covered too. Failures are gathered and reported together.
TEST(ObjectModelRegistration, EveryInternalCallOfTheEngineAssemblyResolves)
{
    MonoImage* engine = ScriptingTestRuntime::Get().LoadedManager().GetEngineImage();
    ASSERT_NE(engine, nullptr);
    std::vector<std::string> unresolved;
    int internalCalls = 0;
    int typeCount = mono_image_get_table_rows(engine, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, since row 0 means "no type", so the last valid row is typeCount
    // itself.
    for (int row = 1; row <= typeCount; ++row)
    {
        // A token holds the table in its top byte and the row in the rest: row 5 of the type table
        // is 0x02000005.
        MonoClass* klass = mono_class_get(engine, MONO_TOKEN_TYPE_DEF | row);
        // Mono keeps its place in the method list through this pointer, so it must start as null
        // again for the next class.
        void* iterator = nullptr;
        // The null test sits in the loop condition, so a row that yields no class adds no methods
        // and the walk goes on with the next row.
        while (MonoMethod* method = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
        {
            // The internal call bit belongs to the implementation flags, which come back through
            // this out parameter; the return value carries the ordinary method attributes and is
            // not needed.
            uint32_t implementationFlags = 0;
            mono_method_get_flags(method, &implementationFlags);
            if ((implementationFlags & MONO_METHOD_IMPL_ATTR_INTERNAL_CALL) == 0)
                continue;
            // Counted before the lookup, so unresolved calls are part of the total.
            ++internalCalls;
            if (mono_lookup_internal_call(method) == nullptr)
                unresolved.push_back(std::string(mono_class_get_name(klass)) + "::" + mono_method_get_name(method));
        }
    }
    // Guards against an empty pass: if the walk found no internal calls, the unresolved list would
    // be empty as well and the next check would hold.
    EXPECT_GE(internalCalls, 115);
    // Comparing with an empty vector, instead of testing for emptiness, makes a failure print the
    // names that did not resolve.
    EXPECT_EQ(std::vector<std::string>(), unresolved);
}

} // namespace
