// The object model through the runtime: each class family's calls on live,
// destroyed and missing receivers, as tables of what each call gave (value,
// or exception type and message), with the log entries they made.

#include <gtest/gtest.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/CameraBindings.h"
#include "Runtime/Export/GameObjectBindings.h"
#include "Runtime/Export/RandomBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/Random.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Runs methods of the managed ObjectModelCalls class and compares the text they return, where "="
// precedes a value and "!" an exception. A test prepares native objects, wraps them with
// ObjectToMonoObject, and passes them to Table or to InvokeTestMethod; log captures are opened
// before the call whose entries they check. The fixture fills the input and time manager slots if
// they are empty and empties them again afterwards. Global hooks that a test installs, such as the
// camera table and the primitive factory, are removed by that test.
class ObjectModel : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // An existing manager is left in place and m_Input stays null, which later tells TearDown
        // that there is nothing of its own to remove.
        if (GetManagerPtrFromContext(ManagerContext::kInputManager) == nullptr)
        {
            m_Input = Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal);
            SetManagerPtrInContext(ManagerContext::kInputManager, m_Input);
        }
        if (GetManagerPtrFromContext(ManagerContext::kTimeManager) == nullptr)
        {
            m_Time = Object::Produce(ClassID(TimeManager), 0, nullptr, CreateNormal);
            SetManagerPtrInContext(ManagerContext::kTimeManager, m_Time);
        }
    }
    void TearDown() override
    {
        // Pairs each slot with the address of its member, so the loop can reset the member as well
        // as read it.
        for (auto slot : {std::make_pair(ManagerContext::kInputManager, &m_Input),
                          std::make_pair(ManagerContext::kTimeManager, &m_Time)})
        {
            if (*slot.second == nullptr)
                continue;
            // The slot is emptied before the object goes, so no lookup during destruction finds a
            // dying manager.
            SetManagerPtrInContext(slot.first, nullptr);
            DestroySingleObject(*slot.second);
            *slot.second = nullptr;
        }
        // The base comes last, undoing SetUp in reverse: the managers are destroyed while the
        // scripting fixture is still up.
        ScriptComponentTest::TearDown();
    }

    // The test method's table (or other text) as it answered.
    static std::string Table(const char* method, void** arguments = nullptr)
    {
        // Exceptions of the single calls are turned into table lines on the managed side. One that
        // arrives here ended the whole method, so it fails the test with its message and stack.
        MonoObject* exception = nullptr;
        MonoObject* result =
            ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", method, arguments, &exception);
        EXPECT_EQ(exception, nullptr) << method << ": " << (exception != nullptr ? DescribeManagedException(exception, "").message + DescribeManagedException(exception, "").rawStack : "");
        return MonoStringToCpp(reinterpret_cast<MonoString*>(result));
    }

    // Set only if this fixture made the manager; the same holds for m_Time.
    Object* m_Input = nullptr;
    Object* m_Time = nullptr;
};

TEST_F(ObjectModel, ObjectsCompareCopyAndDescribeThemselves)
{
    // A destroyed object equals null from either side but keeps its ID as its hash, so its hash
    // does not change when it dies. Instantiate tells the two apart: null throws, with different
    // texts for the plain and the placed form, while a destroyed original gives null.
    EXPECT_EQ("name = Live\n"
              "name of the destroyed ! NullReferenceException: \n"
              "set name null = \n"
              "set name on the destroyed ! NullReferenceException: \n"
              "rename = done\n"
              "ToString = Live (KestromEngine.GameObject)\n"
              "ToString of a component = Live (KestromEngine.Transform)\n"
              "ToString of the destroyed = null\n"
              "destroyed == null = true\n"
              "destroyed Equals null = true\n"
              "destroyed is true = false\n"
              "destroyed hash is its ID = true\n"
              "null == destroyed = true\n"
              "second handle == = true\n"
              "second handle Equals = true\n"
              "second handle same hash = true\n"
              "live Equals text = false\n"
              "destroyed Equals text = true\n"
              "same name, other object = false\n"
              "Instantiate null ! ArgumentException: The thing you want to instantiate is null.\n"
              "Instantiate null placed ! ArgumentException: The prefab you want to instantiate is null.\n"
              "Instantiate destroyed = null\n"
              "Instantiate = Live(Clone)\n"
              "Instantiate placed = Live at (1, 2, 3)\n"
              "Destroy null = done\n"
              "DestroyImmediate null = done\n"
              "DontDestroyOnLoad null = done\n"
              "FindObjectOfType none = null\n",
              Table("Objects"));
}

TEST_F(ObjectModel, TrackedReferencesCompareByRecordAddress)
{
    // Two wrappers of the same address are equal although they are separate managed objects, and a
    // wrapper of address zero equals null in both directions.
    EXPECT_EQ("null == null = true\n"
              "null == zero = true\n"
              "zero == null = true\n"
              "one == null = false\n"
              "one == another one = true\n"
              "one == two = false\n"
              "Equals = true\n"
              "Equals of another class = true\n"
              "hash of a 64-bit address = 5\n",
              Table("TrackedReferences"));
}

TEST_F(ObjectModel, ComponentsReachTheirSiblingsThroughTheirGameObject)
{
    // Produced directly instead of through a game object, which gives a live component without an
    // owner, a state separate from both null and destroyed.
    Object* detached = Object::Produce(ClassID(Transform), 0, nullptr, CreateNormal);
    // No game object will take this component down with it, so its ID is handed to the fixture.
    m_Made.Keep(detached->GetInstanceID());
    void* arguments[] = {ObjectToMonoObject(detached)};
    // The order of checks shows in the tag rows: a destroyed receiver with an undefined tag
    // reports the tag, and with a defined one the receiver. The empty exception message marks a
    // destroyed object, while a true null gives the runtime's usual text. A detached component
    // returns null for gameObject but throws for transform.
    EXPECT_EQ("gameObject = Holder (KestromEngine.GameObject)\n"
              "transform = true\n"
              "rigidbody = null\n"
              "GetComponent = true\n"
              "GetComponent<T> = true\n"
              "GetComponents = [Holder (KestromEngine.Transform)]\n"
              "CompareTag = true\n"
              "CompareTag other = false\n"
              "CompareTag undefined ! KestromException: Tag: Nope is not defined!\n"
              "destroyed gameObject ! NullReferenceException: \n"
              "destroyed GetComponent ! NullReferenceException: \n"
              "destroyed CompareTag undefined ! KestromException: Tag: Nope is not defined!\n"
              "destroyed CompareTag ! NullReferenceException: \n"
              "detached gameObject = null\n"
              "detached transform ! KestromException: The component is not attached to any game object!\n"
              "detached GetComponents ! KestromException: The component is not attached to any game object!\n"
              "enable null ! NullReferenceException: Object reference not set to an instance of an object\n",
              Table("Components", arguments));
}

TEST_F(ObjectModel, GameObjectsFindTagLayerAndAddComponents)
{
    LogCapture log;
    // Refused values leave the old ones in place: after layer 5, the attempts with 32 and -1 still
    // read 5. Refused component additions return null instead of throwing. A required component is
    // added ahead of the one that needs it, and one already present is reused, so the probe count
    // stays at 1.
    EXPECT_EQ("new without a name = New Game Object\n"
              "has a transform = true\n"
              "gameObject = true\n"
              "camera = null\n"
              "GetComponent by name = true\n"
              "GetComponent by unknown name = null\n"
              "GetComponents<T> = Transform[]\n"
              "AddComponent<T> = Probed\n"
              "AddComponent by name = null\n"
              "AddComponent second Transform = null\n"
              "AddComponent null type = null\n"
              "AddComponent of no component class = null\n"
              "AddComponent adds what it requires first = true probes 1\n"
              "AddComponent keeps what it requires already there = true probes 1\n"
              "layer = 0\n"
              "layer 5 = 5\n"
              "layer 32 = 5\n"
              "layer -1 = 5\n"
              "tag = Untagged\n"
              "tag MainCamera = MainCamera\n"
              "tag undefined ! KestromException: Tag: Nope is not defined!\n"
              "CompareTag = true\n"
              "CompareTag undefined on the destroyed ! KestromException: Tag: Nope is not defined!\n"
              "CompareTag on the destroyed ! NullReferenceException: \n"
              "FindWithTag = true\n"
              "FindGameObjectsWithTag unused = []\n"
              "FindGameObjectsWithTag undefined ! KestromException: Tag: Nope is not defined!\n"
              "FindGameObjectsWithTag = [Seeker (KestromEngine.GameObject)]\n"
              "isStatic after true = false\n"
              "isStatic of the destroyed ! NullReferenceException: \n"
              "Find = true\n"
              "Find root path = true\n"
              "Find /x = null\n"
              "Find empty = null\n"
              "Find / = null\n"
              "active = true\n"
              "inactive = false\n"
              "active of the destroyed ! NullReferenceException: \n"
              "CreatePrimitive 5 = null\n"
              "CreatePrimitive without a factory = null\n"
              "SampleAnimation without a clip ! NullReferenceException: \n"
              "SampleAnimation on the destroyed ! NullReferenceException: \n"
              "PlayAnimation on the destroyed = done\n"
              "StopAnimation = done\n",
              Table("GameObjects"));
    // Refused additions are told at the log level; the rest are errors.
    EXPECT_EQ(3, log.CountOfType(LogType_Log)) << "the class without a script logs an empty text";
    EXPECT_EQ(1, log.Count("Can't add component 'Transform' to Seeker"));
    // One line each for layers 32 and -1, the values just outside the range.
    EXPECT_EQ(2, log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"));
    // The table's PlayAnimation call is made on a destroyed object, so the message is logged
    // without needing a live receiver.
    EXPECT_EQ(1, log.Count("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();"));
    EXPECT_EQ(1, log.Count("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"));
    // Two refused layers and the two animation messages make four, so no other row of the table
    // logs an error.
    EXPECT_EQ(4, log.CountOfType(LogType_Error));
}

TEST_F(ObjectModel, HierarchiesAreSearchedAndDeactivatedChildrenFirst)
{
    // The plain search yields just Child, while including inactive objects yields all three from
    // the root down. Deactivation runs the other way: Grandchild, Child, then Root, so a script's
    // OnDisable runs before its father's.
    EXPECT_EQ("GetComponentInChildren = Child\n"
              "Component.GetComponentInChildren = Child\n"
              "GetComponentsInChildren = Child\n"
              "GetComponentsInChildren with inactive = Root Child Grandchild\n"
              "GetComponentsInChildren of a type = Component[]\n"
              "GetComponentInChildren none = null\n"
              "SetActiveRecursively false = ActivityProbe.Grandchild.OnDisable ActivityProbe.Child.OnDisable "
              "ActivityProbe.Root.OnDisable\n"
              "all inactive = true\n",
              Table("Hierarchies"));
    // The answer has three slots, with null in the unused ones, but a class without requirements
    // gives null instead of an array of empty slots.
    EXPECT_EQ("one requirement below MonoBehaviour = [KestromEngine.Transform, null, null]\n"
              "two = [KestromEngine.Transform, ScriptingTests.Probed, null]\n"
              "inherited = [ScriptingTests.ActivityProbe, KestromEngine.Transform, ScriptingTests.Probed]\n"
              "none = null\n",
              Table("RequiredComponents"));
}

// Shrunk from the chaos harness (seed 1): a script moving its own game
// object out of a hierarchy being destroyed left it half destroyed under its
// new father, which could then never be destroyed, nor its physics actor freed.
TEST_F(ObjectModel, AGameObjectBeingDestroyedKeepsItsPlaceInTheHierarchy)
{
    LogCapture log;
    // Both ways of leaving are tried, a move under another object and a detach; in each case the
    // child and the object that was to keep it must be gone at the end.
    EXPECT_EQ("moved = child gone True, keeper gone True\n"
              "detached = child gone True, keeper gone True\n",
              Table("LeavingADestroyedHierarchy"));
    // The capture spans both rows, yet one line is expected, so just one of the two attempts is
    // answered with this message.
    EXPECT_EQ(1, log.Count("Can't change the parent of a transform while its game object or its new parent's is being "
                           "destroyed."));
}

TEST_F(ObjectModel, CamerasAndLightsExistOnlyOnceTheCamerasInstallTheirTable)
{
    GameObject* holder = MakeGameObject("NotACamera");
    MonoObject* transform = ObjectToMonoObject(holder->QueryComponent(ClassID(Transform)));
    // The same transform fills both arguments. It is a live component, so the exceptions in the
    // table come from its class and not from a dead or missing receiver.
    void* arguments[] = {transform, transform};
    const char* kNoCamera = "main = null\n"
                            "mainCamera = null\n"
                            "nearClipPlane ! NullReferenceException: \n"
                            "orthographicSize ! NullReferenceException: \n"
                            "pixelWidth ! NullReferenceException: \n"
                            "ScreenPointToRay ! NullReferenceException: \n"
                            "WorldToScreenPoint ! NullReferenceException: \n"
                            "color ! NullReferenceException: \n";
    EXPECT_EQ(kNoCamera, Table("Cameras", arguments));

    // With the table the calls still refuse what is no camera or light.
    ScriptCameraCalls table = {};
    // The table's entries are zero, so a call that went through it would jump to a null pointer.
    // Matching the same text again shows that the receiver is checked before the table is used.
    SetScriptCameraCalls(&table);
    EXPECT_EQ(kNoCamera, Table("Cameras", arguments));
    // The table is a local, so it must be uninstalled before the test returns.
    SetScriptCameraCalls(nullptr);
}

TEST_F(ObjectModel, CreatePrimitiveAsksThePrimitiveFactoryForKnownTypesOnly)
{
    // Static because the factory is a plain function pointer, and a lambda without captures can
    // still reach static variables.
    static std::vector<int> s_Asked;
    // The vector keeps its content between repeated runs in one process.
    s_Asked.clear();
    SetCreatePrimitiveFunction([](int type) -> GameObject* {
        s_Asked.push_back(type);
        return CreateGameObject("Primitive", "Transform", nullptr);
    });
    // Looked up on the managed class and invoked directly, so the check covers the call as a
    // script would reach it.
    MonoMethod* create = mono_class_get_method_from_name(
        GetScriptingClassForClassID(ClassID(GameObject)), "CreatePrimitive", 1);
    for (int32_t type : {3, 5, -1})
    {
        // Mono expects the address of a value type argument, not a boxed object.
        void* arguments[] = {&type};
        MonoObject* made = mono_runtime_invoke(create, nullptr, arguments, nullptr);
        if (type == 3)
        {
            ASSERT_NE(made, nullptr);
            // CreateGameObject was called by the test itself, so the test also destroys the
            // result.
            DestroyObjectHighLevel(MonoObjectToObject(made));
        }
        else
            EXPECT_EQ(made, nullptr) << type;
    }
    SetCreatePrimitiveFunction(nullptr);
    // 5 and -1 are missing from the list, so they were turned down before the factory was asked,
    // not by the factory.
    EXPECT_EQ(std::vector<int>{3}, s_Asked);
}

TEST_F(ObjectModel, MessagesRequireAReceiverOnlyWithOptionZero)
{
    LogCapture log;
    // The upward order starts at the receiver and climbs, Grandchild to Root, and the broadcast
    // order starts at Root and descends.
    EXPECT_EQ("SendMessage = true Probed.Child.Ping(1)\n"
              "SendMessage without a value = Probed.Child.Pong\n"
              "upwards = Probed.Grandchild.Ping(up) Probed.Child.Ping(up) Probed.Root.Ping(up)\n"
              "broadcast = Probed.Root.Pong Probed.Child.Pong Probed.Grandchild.Pong\n"
              "no receiver required = false\n"
              "no receiver = false\n"
              "inactive = false \n"
              "destroyed ! NullReferenceException: \n",
              Table("Messages"));
    // Several rows find no receiver, including the inactive one, but the single entry shows that
    // just one of them complains.
    EXPECT_EQ(1u, log.Size());
    EXPECT_EQ(1, log.Count("SendMessage Nope has no receiver on Child!"));
}

TEST_F(ObjectModel, OneArgumentDestroyIsDueAtTheNextPass)
{
    GameObject* target = MakeGameObject("Doomed");
    void* arguments[] = {ObjectToMonoObject(target)};
    ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", "DestroyNow", arguments);
    int id = target->GetInstanceID();
    // The managed call merely queues the destruction, so the object must still be found here.
    ASSERT_NE(Object::IDToPointer(id), nullptr) << "destroyed later, not at once";
    // Runs the queue by hand in place of a frame. One pass has to be enough, because the delay is
    // zero.
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    EXPECT_EQ(Object::IDToPointer(id), nullptr) << "due at once";
}

TEST_F(ObjectModel, TransformsMoveTurnAndReparent)
{
    LogCapture log;
    // The rows build on each other. TransformPoint, for example, uses the position (4, 5, 6),
    // scale 2 and turn of 90 degrees set above: (1, 0, 0) grows to (2, 0, 0), turns to (0, 0, -2)
    // and lands on (4, 5, 4). A zero quaternion is stored as the identity, and LookAt at its own
    // position keeps the rotation it had.
    EXPECT_EQ("Translate Self after 90 about y = (0, 0, -1)\n"
              "Translate World = (1, 0, 0)\n"
              "Translate relative to a destroyed = (0, 0, 1)\n"
              "Rotate World under a rotated father = true\n"
              "Rotate Self = (0, 90, 0)\n"
              "LookAt its own position = (0, 45, 0)\n"
              "LookAt straight up = (-0.7071, 0, 0, 0.7071)\n"
              "LookAt a destroyed target = (-0.7071, 0, 0, 0.7071)\n"
              "localRotation (0, 0, 0, 0) = (0, 0, 0, 1)\n"
              "localPosition = (4, 5, 6)\n"
              "localScale = (2, 2, 2)\n"
              "localEulerAngles = (0, 90, 0)\n"
              "forward = (1, 0, 0)\n"
              "right = (0, 0, -1)\n"
              "TransformPoint = (4, 5, 4)\n"
              "InverseTransformPoint = (1, 2, 3)\n"
              "InverseTransformDirection = (1, 0, 0)\n"
              "localToWorldMatrix = (4, 5, 4)\n"
              "worldToLocalMatrix = (0, 0, 0)\n"
              "RotateAround = (0, 0, -1) (0, 90, 0)\n"
              "parent under its own child = true\n"
              "root = true\n"
              "IsChildOf = true\n"
              "IsChildOf itself = true\n"
              "IsChildOf null ! NullReferenceException: \n"
              "childCount = 1 1\n"
              "GetChild(-1) ! KestromException: Transform child out of bounds\n"
              "GetChild(count) ! KestromException: Transform child out of bounds\n"
              "Find = true\n"
              "FindChild = true\n"
              "Find .. = true\n"
              "DetachChildren = null\n"
              "position of the destroyed ! NullReferenceException: \n"
              "eulerAngles of null ! NullReferenceException: Object reference not set to an instance of an object\n",
              Table("Transforms"));
    EXPECT_EQ(0u, log.Size()) << "parenting under its own child is refused silently";
    // The enumerator goes by index, which the last row makes visible. C0 is destroyed at index 0,
    // C1 slides into its place, index 1 is now C2, and C1 is the one child left.
    EXPECT_EQ("Current before MoveNext ! KestromException: Transform child out of bounds\n"
              "in order = C0 C1 C2\n"
              "MoveNext after the last = false\n"
              "Reset = C0\n"
              "destroying while enumerating = C0 C2 left 1\n",
              Table("Enumeration"));
}

TEST_F(ObjectModel, TransformsOfStoredPrefabsKeepTheirParents)
{
    Transform* prefab = MakeGameObject("Prefab")->QueryComponent<Transform>();
    Transform* scene = MakeGameObject("Scene")->QueryComponent<Transform>();
    // Persistence is what marks the object as stored; nothing is written to disk here.
    prefab->SetIsPersistent(true);
    // Returns whether the managed call reports a move. A null result, as after an exception,
    // counts as no move.
    auto reparent = [](Transform* child, Transform* parent) {
        void* arguments[] = {ObjectToMonoObject(child), ObjectToMonoObject(parent)};
        MonoObject* moved = ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", "Reparent", arguments);
        return moved != nullptr && *static_cast<MonoBoolean*>(mono_object_unbox(moved)) != 0;
    };
    LogCapture log;
    // The stored transform is tried first as the new parent and then as the child, since either
    // role has to block the change.
    EXPECT_FALSE(reparent(scene, prefab));
    EXPECT_FALSE(reparent(prefab, scene));
    EXPECT_EQ(2, log.Count("Setting the parent of a transform which resides in a prefab is disabled to prevent data "
                           "corruption."));
    // With the flag cleared the very same call succeeds, so persistence alone caused the refusals.
    prefab->SetIsPersistent(false);
    EXPECT_TRUE(reparent(scene, prefab));
}

TEST_F(ObjectModel, PositionRoundTripsAllocateNothingManaged)
{
    GameObject* holder = MakeGameObject("Moving");
    // The count is large so that even one small allocation per round trip would add up to visible
    // growth.
    int32_t count = 100000;
    void* arguments[] = {ObjectToMonoObject(holder->QueryComponent(ClassID(Transform))), &count};
    MonoObject* grown =
        ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", "PositionRoundTrips", arguments);
    ASSERT_NE(grown, nullptr);
    // The managed method answers with a boxed 64-bit number. It has to be exactly zero, without
    // any tolerance.
    EXPECT_EQ(0, *static_cast<int64_t*>(mono_object_unbox(grown)));
    // Confirms that the loop did its work, one unit per trip. Whole numbers up to 16777216 are
    // exact in a float, so the sum has no rounding error.
    EXPECT_FLOAT_EQ(100000.0f, holder->QueryComponent<Transform>()->GetPosition().x);
}

TEST_F(ObjectModel, InputReadsTheInputManagersKeysAndTouches)
{
    InputManager& input = GetInputManager();
    // 'a' is 97, so the row for GetKey 97 and the one for the name "a" read the same state.
    input.SetKeyState('a', true);
    input.SetKeyState(kFirstMouseButtonKey, true);
    // The eighth button is held as well, so button 7 reads true while button 1, which was not set,
    // reads false.
    input.SetKeyState(kFirstMouseButtonKey + 7, true);
    input.SetMousePosition(Vector2f(10, 20));
    input.SetInputString("hi");
    // Bad input is treated in two ways: key codes out of range, unknown key names and touch
    // indices throw, whereas unknown buttons and mouse buttons far out of range simply read false.
    EXPECT_EQ("GetKey 0 = false\n"
              "GetKey 530 ! KestromException: Invalid KeyCode enum.\n"
              "GetKey -1 ! KestromException: Invalid KeyCode enum.\n"
              "GetKey 97 = true\n"
              "GetKeyDown unknown ! KestromException: Input Key named: nope is unknown\n"
              "GetKeyDown a = true\n"
              "GetKeyDown b = false\n"
              "GetButton unknown = false\n"
              "GetMouseButton 0 = true\n"
              "GetMouseButton 1 = false\n"
              "GetMouseButton 7 = true\n"
              "GetMouseButton 1000 = false\n"
              "GetMouseButton -400 = false\n"
              "mousePosition = (10, 20, 0)\n"
              "inputString = hi\n"
              "touchCount = 0\n"
              "touches = 0\n"
              "GetTouch(count) ! KestromException: Index out of bounds.\n",
              Table("Inputs"));
}

TEST_F(ObjectModel, TimeReadsTheTimeManagerAndRefusesLargeScales)
{
    TimeManager& time = GetTimeManager();
    time.SetTime(1.0e8);
    // Records the current time as the start of the level, so it has to come between the two
    // SetTime calls.
    time.SetLevelLoadTime();
    // Floats near 1e8 are 8 apart, so the time itself still prints as 100000000, and the half
    // second survives only if the subtraction is done in double.
    time.SetTime(1.0e8 + 0.5);
    LogCapture log;
    std::string table = Table("Clock");
    // In float the level offset would swallow the half second.
    EXPECT_NE(std::string::npos, table.find("time = 100000000\ntimeSinceLevelLoad = 0.5\n")) << table;
    EXPECT_NE(std::string::npos, table.find("realtimeSinceStartup = true\n")) << table;
    // The lower limit in the message does not apply to zero, which is accepted. Since it is still
    // the scale at the end, the refused values left it untouched.
    EXPECT_EQ(0.0f, time.GetTimeScale()) << "0 pauses; 100 and NaN are refused";
    EXPECT_EQ(2, log.Count("Time.timeScale is out of range. Needs to be between 0.01 and 100."));
}

TEST_F(ObjectModel, DebugLogsAtTheScriptLevels)
{
    GameObject* context = MakeGameObject("Context");
    void* arguments[] = {ObjectToMonoObject(context)};
    LogCapture log;
    EXPECT_EQ("level 0 = done\nlevel 1 = done\nlevel 5 = done\nnull message = done\nBreak = done\nDrawLine = done\n",
              Table("Logs", arguments));
    std::vector<LogCapture::Entry> entries = log.Entries();
    // Six calls but four entries: Break and DrawLine leave nothing in the log.
    ASSERT_EQ(4u, entries.size());
    // Level 1 becomes a warning and level 5 an error. The null message is still logged, as an
    // empty text of the plain type.
    const std::pair<const char*, LogType> expected[] = {
        {"zero", LogType_Log}, {"one", LogType_Warning}, {"five", LogType_Error}, {"", LogType_Log}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i].first, entries[i].message) << i;
        EXPECT_EQ(expected[i].second, entries[i].type) << i;
    }
}

TEST_F(ObjectModel, RandomDrawsFromTheSharedGenerator)
{
    // The same xorshift128 written out here, from the same seed.
    Rand& shared = GetScriptRandom();
    // Scripts draw from this same object, so seeding it here fixes the numbers that the managed
    // calls return.
    shared.SetSeed(1234);
    // The seed is the first word, and each further word is the previous one times the constant
    // plus one, wrapping at 32 bits.
    uint32_t x = 1234, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    auto next = [&]() {
        // The words move down by one and the new w is the draw. t has to be taken from x before x
        // is overwritten.
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        return w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
    };
    int32_t min = 10, max = 17, count = 4;
    void* intArguments[] = {&min, &max, &count};
    MonoArray* ints = reinterpret_cast<MonoArray*>(
        ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", "RandomInts", intArguments));
    ASSERT_EQ(4, GetArrayLength(ints));
    // The width is 17 - 10 = 7, so a draw modulo 7 gives 10 to 16 and the maximum itself is never
    // returned. Each element costs one draw, in array order.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<int>(10 + next() % 7), mono_array_get(ints, int32_t, i)) << i;

    float low = -2.0f, high = 3.0f;
    void* floatArguments[] = {&low, &high, &count};
    MonoArray* floats = reinterpret_cast<MonoArray*>(
        ScriptingTestRuntime::Get().InvokeTestMethod("ObjectModelCalls", "RandomFloats", floatArguments));
    ASSERT_EQ(4, GetArrayLength(floats));
    for (int i = 0; i < 4; ++i)
    {
        // The low 23 bits divided by 2^23 give c from 0 up to just under 1. The draws carry on
        // from where the four integers left the generator.
        float c = static_cast<float>(next() & 0x7FFFFF) / 8388608.0f;
        // c weighs the lower bound: 0 gives 3, and 0.5 gives 1.5 - 1 = 0.5. Exact equality is
        // possible because the same float operations are expected on both sides.
        EXPECT_EQ((1.0f - c) * high + c * low, mono_array_get(floats, float, i)) << i;
    }
}

TEST(ScriptRandom, RangesFollowTheirBoundsRules)
{
    Rand random(99);
    // A copy of the state, so that an unwanted draw shows up as a changed w.
    Rand before = random;
    EXPECT_EQ(3, RandomRangeInt(random, 3, 3));
    EXPECT_EQ(before.w, random.w) << "no draw for an empty range";
    for (int i = 0; i < 200; ++i)
    {
        // With reversed bounds the first is still included and the second left out, so the range
        // counts down: 5, 4, 3.
        int down = RandomRangeInt(random, 5, 2);
        EXPECT_TRUE(down == 5 || down == 4 || down == 3) << down;
        EXPECT_EQ(0, RandomRangeInt(random, 0, 1));
        // The width is 4294967295, too large for a signed int, so the arithmetic must hold up at
        // the full span while still leaving out the maximum.
        int wide = RandomRangeInt(random, INT32_MIN, INT32_MAX);
        EXPECT_LT(wide, INT32_MAX);
        float unit = RandomRangeFloat(random, 0.0f, 1.0f);
        // c never reaches 1, so 1 - c is at least 2^-23 and the lower bound is left out; c may be
        // 0, so the upper bound is included.
        EXPECT_TRUE(unit > 0.0f && unit <= 1.0f) << unit;
    }
    // With equal bounds the result is that bound, with no rounding from the blend.
    EXPECT_EQ(1.0f, RandomRangeFloat(random, 1.0f, 1.0f));
    // A draw whose low 23 bits are zero gives max exactly: the all-zero state draws 0.
    Rand zero;
    zero.x = zero.y = zero.z = zero.w = 0;
    EXPECT_EQ(1.0f, RandomRangeFloat(zero, 0.0f, 1.0f));
}

} // namespace
