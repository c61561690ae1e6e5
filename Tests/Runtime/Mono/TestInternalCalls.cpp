/*
 * Supplies the native side of the test scripts' internal calls, and the functions they import by
 * symbol name. The calls take managed arguments, convert them with the engine's own helpers and
 * pass the result to engine code or back to the script. One table ties each function to its
 * managed name, and RegisterTestInternalCalls hands over the table and the symbols once per
 * process. The only other shared state is a counter that tells tests whether a native local was
 * destroyed when a call raised.
 */
#include "Tests/Runtime/Mono/TestInternalCalls.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Mono/MonoRuntimeAdditions.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptMessageQueue.h"
#include "Runtime/Scripting/ScriptObjectServices.h"
#include "Runtime/Serialize/TextAsset.h"

namespace
{

// Scale gets a pointer to the script's own value, so the layout has to stay three floats in this
// order.
struct Vector3Value
{
    float x, y, z;
};

int s_LocalDestructions = 0;

// Its destructor is the only place that raises the counter, which makes the destruction of a local
// visible from outside.
struct CountingLocal
{
    ~CountingLocal() { ++s_LocalDestructions; }
};

// A 0 tells the script that no native object was found.
int TextAssetInstanceID(MonoObject* self)
{
    TextAsset* asset = ScriptingSelf<TextAsset>(self);
    if (asset == nullptr)
        return 0;
    return asset->GetInstanceID();
}

int TextAssetArgumentID(MonoObject* argument)
{
    TextAsset* asset = MonoObjectToObject<TextAsset>(argument);
    return asset != nullptr ? asset->GetInstanceID() : 0;
}

// Takes the text through both conversions. A null string comes back as an empty one, because
// MonoStringToCpp turns null into empty text.
MonoString* EchoString(MonoString* text)
{
    return CreateMonoString(MonoStringToCpp(text));
}

// Changes the caller's value in place: (1, 2, 3) with a factor of 2 becomes (2, 4, 6).
void Scale(Vector3Value* value, float factor)
{
    value->x *= factor;
    value->y *= factor;
    value->z *= factor;
}

MonoBoolean Negate(MonoBoolean value)
{
    return value ? 0 : 1;
}

// Raise receives these as plain integers from 0 to 4, so changing the order changes which
// exception a script's number selects.
enum RaisedKind
{
    kNullObject,
    kNull,
    kOutOfRange,
    kSecurity,
    kKestrom,
};

void Raise(int kind, MonoString* message)
{
    std::string text = MonoStringToCpp(message);
    switch (kind)
    {
    case kNullObject: RaiseNullObjectException(); return;
    // The message goes in as an argument to "%s", so a percent sign in it stays text and is not
    // read as a format.
    case kNull: RaiseNullException("%s", text.c_str()); return;
    case kOutOfRange: RaiseOutOfRangeException("%s", text.c_str()); return;
    case kSecurity: RaiseSecurityException("%s", text.c_str()); return;
    // Takes kKestrom and also any number outside the enum.
    default: RaiseKestromException("%s", text.c_str()); return;
    }
}

int RaiseWithLocal()
{
    // Alive when the exception is raised, so the counter shows whether its destructor ran.
    CountingLocal local;
    RaiseKestromException("raised with a %s", "local");
    return 0;
}

// The result is dropped on purpose of the call: what matters is only what ScriptingSelf does with
// self.
void Touch(MonoObject* self)
{
    ScriptingSelf<TextAsset>(self);
}

int RegisteredAnswer()
{
    return 42;
}

void BenchmarkEmpty()
{
}

int TagNumber(MonoString* name)
{
    return TagToID(name);
}

void DestroyGameObjectOf(MonoObject* component)
{
    Component* target = ScriptingSelf<Component>(component);
    if (target != nullptr)
        DestroyObjectHighLevel(target->GetGameObject());
}

void SetBehaviourEnabled(MonoObject* behaviour, MonoBoolean enabled)
{
    // Any nonzero byte counts as enabled.
    if (Behaviour* target = ScriptingSelf<Behaviour>(behaviour))
        target->SetEnabled(enabled != 0);
}

void DestroyGameObjectLater(MonoObject* component)
{
    Component* target = ScriptingSelf<Component>(component);
    // Uses the delayed path with a delay of zero, where DestroyGameObjectOf destroys the object
    // directly.
    if (target != nullptr)
        DestroyObjectDelayed(target->GetGameObject(), 0.0f);
}

void SendNativeMessage(MonoString* objectName, MonoString* methodName, MonoString* message)
{
    // The temporary strings live until the end of this statement, so the three pointers hold for
    // the whole call.
    KestromSendMessage(MonoStringToCpp(objectName).c_str(), MonoStringToCpp(methodName).c_str(),
                       MonoStringToCpp(message).c_str());
}

// Adjacent literals are joined into the full managed name, for example
// ScriptingTests.NativeCalls::Negate.
#define TEST_CALL(member, function) {"ScriptingTests.NativeCalls::" member, reinterpret_cast<const void*>(&function)}
#define SERVICE_CALL(member, function) {"ScriptingTests.ServiceCalls::" member, reinterpret_cast<const void*>(&function)}

// The names are what the scripts declare and may differ from the functions' own: TagToID is bound
// to TagNumber.
const InternalCall kTestCalls[] = {
    TEST_CALL("TextAssetInstanceID", TextAssetInstanceID),
    TEST_CALL("TextAssetArgumentID", TextAssetArgumentID),
    TEST_CALL("EchoString", EchoString),
    TEST_CALL("INTERNAL_CALL_Scale", Scale),
    TEST_CALL("Negate", Negate),
    TEST_CALL("Raise", Raise),
    TEST_CALL("RaiseWithLocal", RaiseWithLocal),
    TEST_CALL("Touch", Touch),
    SERVICE_CALL("TagToID", TagNumber),
    SERVICE_CALL("DestroyGameObjectOf", DestroyGameObjectOf),
    SERVICE_CALL("SetEnabled", SetBehaviourEnabled),
    {"ScriptingTests.CoroutineCalls::DestroyGameObjectLater", reinterpret_cast<const void*>(&DestroyGameObjectLater)},
    {"ScriptingTests.CoroutineCalls::SendNativeMessage", reinterpret_cast<const void*>(&SendNativeMessage)},
};

} // namespace

void RegisterTestInternalCalls()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    RegisterInternalCallTable(kTestCalls);
    // Bound first to a function that returns nothing, so that an answer of 42 shows the later
    // registration took its place.
    mono_dl_register_symbol("KestromTestRegisteredAnswer", reinterpret_cast<void*>(&BenchmarkEmpty));
    // Registered again: the second address holds.
    mono_dl_register_symbol("KestromTestRegisteredAnswer", reinterpret_cast<void*>(&RegisteredAnswer));
    mono_dl_register_symbol("KestromBenchmarkEmpty", reinterpret_cast<void*>(&BenchmarkEmpty));
}

int GetRaisingCallLocalDestructions()
{
    return s_LocalDestructions;
}
