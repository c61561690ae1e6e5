// What scripts ask of objects: components by managed type and by name,
// every live object of a type, null-aware comparison, tags, destruction
// rules and ScriptableObjects made with `new`.

#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptObjectServices.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Each test makes its objects afresh and names managed classes by string. Attach hands the new
// component's instance ID to m_Made, so the tests needn't track what they attach.
class ScriptObjectServices : public ScriptComponentTest
{
protected:
    static MonoClass* TestClass(const char* name)
    {
        // The name must be one the test image holds in the ScriptingTests namespace:
        // mono_class_from_name returns null for another, and TypeOf passes its argument on
        // unchecked.
        return mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), "ScriptingTests", name);
    }
    static MonoReflectionType* TypeOf(MonoClass* klass)
    {
        return mono_type_get_object(mono_domain_get(), mono_class_get_type(klass));
    }
    static MonoReflectionType* TestType(const char* name) { return TypeOf(TestClass(name)); }

    // The elements' instance IDs.
    static std::vector<int> InstanceIDs(MonoArray* array)
    {
        std::vector<int> ids;
        for (int i = 0; i < GetArrayLengthOrZero(array); ++i)
            ids.push_back(GetWrapperInstanceID(mono_array_get(array, MonoObject*, i)));
        // The IDs keep the array's order, so comparing them with an expected vector checks the
        // order as well as the content.
        return ids;
    }

    // A script component of the class added to the game object.
    ::MonoBehaviour* Attach(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), MakeScript(className), &error);
        EXPECT_NE(component, nullptr) << error;
        m_Made.Keep(component->GetInstanceID());
        // The static cast holds because the component was asked for by ClassID(MonoBehaviour).
        return static_cast<::MonoBehaviour*>(component);
    }
};

TEST_F(ScriptObjectServices, GetComponentFindsScriptsByClassBaseOrInterfaceAndEngineComponents)
{
    GameObject* gameObject = MakeGameObject("Holder");
    // Target gets a script, though no component here is made of it: the holder has only a
    // SpecialTarget, which the lookups by Target must still find.
    MakeScript("Target");
    ::MonoBehaviour* lifeCycle = Attach(*gameObject, "LifeCycle");
    ::MonoBehaviour* special = Attach(*gameObject, "SpecialTarget");

    // LifeCycle was attached first, so a right answer here shows that the lookup passes over
    // components that don't match.
    EXPECT_EQ(GetComponentOfType(*gameObject, TestType("IDamageable")), special->GetInstance());
    EXPECT_EQ(GetComponentOfType(*gameObject, TestType("Target")), special->GetInstance());
    EXPECT_EQ(GetComponentOfType(*gameObject, TestType("StartOnly")), nullptr);
    // Asked for the common component class, the lookup gives the engine's own Transform and not
    // one of the scripts attached after it.
    MonoObject* transform = GetComponentOfType(*gameObject, TypeOf(GetMonoManagerPtr()->GetCommonClasses().component));
    EXPECT_EQ(MonoObjectToObject(transform), gameObject->QueryComponent(ClassID(Transform)));

    EXPECT_EQ(InstanceIDs(GetComponentsOfType(*gameObject, TestType("IDamageable"), true)),
              std::vector<int>{special->GetInstanceID()});
    // Both scripts match their shared base class and come back in the order they were attached.
    MonoArray* behaviours =
        GetComponentsOfType(*gameObject, TypeOf(GetMonoManagerPtr()->GetCommonClasses().monoBehaviour), false);
    EXPECT_EQ(InstanceIDs(behaviours), (std::vector<int>{lifeCycle->GetInstanceID(), special->GetInstanceID()}));
    // With false as the last argument the array is one of Component, although the type asked for
    // was MonoBehaviour. A Mono array is itself an object, hence the cast.
    EXPECT_EQ(mono_class_get_name(mono_class_get_element_class(mono_object_get_class((MonoObject*)behaviours))),
              std::string("Component"));

    EXPECT_EQ(GetComponentByName(*gameObject, "Target"), special->GetInstance()) << "a subclass's component";
    EXPECT_EQ(MonoObjectToObject(GetComponentByName(*gameObject, "Transform")),
              gameObject->QueryComponent(ClassID(Transform)));
    EXPECT_EQ(GetComponentByName(*gameObject, "NoSuchScript"), nullptr);
}

// Five components fit the type Target, and two are expected: the inactive, the hidden and the
// persistent one each differ from the live ones in a single respect, so each exclusion is tested
// by itself.
TEST_F(ScriptObjectServices, FindObjectsOfTypeTakesOnlyLiveObjectsInInstanceIDOrder)
{
    ::MonoBehaviour* first = Attach(*MakeGameObject("Live"), "Target");
    ::MonoBehaviour* second = Attach(*MakeGameObject("AlsoLive"), "SpecialTarget");
    GameObject* inactive = MakeGameObject("Inactive");
    Attach(*inactive, "Target");
    inactive->Deactivate(kNormalDeactivate);
    Attach(*MakeGameObject("Hidden"), "Target")->SetHideFlags(4);
    Attach(*MakeGameObject("Stored"), "Target")->SetIsPersistent(true);

    std::vector<int> live = {first->GetInstanceID(), second->GetInstanceID()};
    // Sorted because nothing here promises that the second component has the larger ID; the
    // result's order is by ID, not by creation.
    std::sort(live.begin(), live.end());
    EXPECT_EQ(InstanceIDs(FindObjectsOfType(TestType("Target"))), live);

    ::MonoBehaviour* asset = m_Made.Produce<::MonoBehaviour>();
    // This object is produced without a game object and becomes a PlainAsset through its script
    // alone.
    asset->SetScript(PPtr<::MonoScript>(MakeScript("PlainAsset")));
    EXPECT_EQ(InstanceIDs(FindObjectsOfType(TestType("PlainAsset"))), std::vector<int>{asset->GetInstanceID()})
        << "a ScriptableObject made at run time counts";

    LogCapture log;
    // An unusable type gives null, not an empty array. A null type and a class outside the
    // engine's object hierarchy each log a message of their own, and the second names the class.
    EXPECT_EQ(FindObjectsOfType(nullptr), nullptr);
    EXPECT_EQ(FindObjectsOfType(TestType("NotAScript")), nullptr);
    EXPECT_TRUE(log.Contains("FindAllObjectsOfType: Invalid Type"));
    EXPECT_TRUE(log.Contains(
        "FindAllObjectsOfType: The type has to be derived from KestromEngine.Object. Type is NotAScript."));
}

TEST_F(ScriptObjectServices, ADestroyedObjectEqualsNull)
{
    GameObject* first = MakeGameObject("First");
    // The managed objects are fetched before the destruction, because the component that hands
    // them out is gone afterwards. A script may go on holding such a reference.
    MonoObject* one = Attach(*first, "Target")->GetInstance();
    MonoObject* other = Attach(*MakeGameObject("Second"), "Target")->GetInstance();
    EXPECT_TRUE(CompareBaseObjects(one, one));
    EXPECT_FALSE(CompareBaseObjects(one, other));
    EXPECT_FALSE(CompareBaseObjects(one, nullptr));
    DestroyObjectHighLevel(first);
    // The same pair compared unequal two lines earlier: the reference hasn't changed, only the
    // engine object behind it is gone.
    EXPECT_TRUE(CompareBaseObjects(one, nullptr));
    // Equal to null doesn't mean equal to everything: the destroyed object still differs from a
    // live one.
    EXPECT_FALSE(CompareBaseObjects(one, other));
}

// The quit's teardown forgets the wrapper field offsets while finalizers
// still read wrappers (a comparison with null): a read on another thread
// then finds the object's instance ID or none, never another word of the
// wrapper taken for one.
TEST_F(ScriptObjectServices, AWrapperReadOnAnotherThreadWhileTheOffsetsAreForgottenNamesItsObjectOrNone)
{
    MonoObject* wrapper = Attach(*MakeGameObject("Read"), "Target")->GetInstance();
    const int instanceID = GetWrapperInstanceID(wrapper);
    // Zero is the answer for no object, so the object's own ID must differ from it, or the reader
    // couldn't tell the two permitted results apart.
    ASSERT_NE(instanceID, 0);
    MonoClass* objectClass = ScriptingTestRuntime::Get().LoadedManager().GetKestromEngineClass("Object");
    // Passing null to SetupWrapperFieldOffsets is how the loop forgets the offsets, so a null
    // class here would never restore them.
    ASSERT_NE(objectClass, nullptr);
    std::atomic<bool> done{false};
    // The reader only counts bad values; the main thread checks the total after the join.
    std::atomic<int> wrongReads{0};
    std::thread reader([&] {
        while (!done.load())
        {
            const int read = GetWrapperInstanceID(wrapper);
            if (read != instanceID && read != 0)
                wrongReads.fetch_add(1);
        }
    });
    // Each round forgets the offsets and sets them again, so the reader has 20000 chances to fall
    // between the two. The round ends with the offsets set, which the last check of the test
    // relies on.
    for (int round = 0; round < 20000; ++round)
    {
        SetupWrapperFieldOffsets(nullptr);
        SetupWrapperFieldOffsets(objectClass);
    }
    // The flag must be set before the join, since the reader loops until it sees it.
    done.store(true);
    reader.join();
    EXPECT_EQ(wrongReads.load(), 0);
    EXPECT_EQ(GetWrapperInstanceID(wrapper), instanceID);
}

TEST_F(ScriptObjectServices, AnUndefinedTagRaises)
{
    auto tag = [](const char* name) {
        void* arguments[] = {CreateMonoString(name)};
        // The managed method reports its outcome as text, so one comparison covers both cases: "0"
        // for a defined tag, the exception's type and message for an undefined one.
        return MonoStringToCpp(reinterpret_cast<MonoString*>(
            ScriptingTestRuntime::Get().InvokeTestMethod("ServiceCalls", "Tag", arguments)));
    };
    EXPECT_EQ(tag("Untagged"), "0");
    EXPECT_EQ(tag("Bogus"), "KestromException: Tag: Bogus is not defined!");
}

// The immediate disabling goes one level down: of Root, Child and Grandchild, the first two stop
// at once and the third stays enabled until the objects are really destroyed.
TEST_F(ScriptObjectServices, DestroyingAGameObjectDisablesItsAndItsChildrensBehavioursAtOnce)
{
    GameObject* root = MakeGameObject("Root");
    GameObject* child = MakeGameObject("Child");
    GameObject* grandchild = MakeGameObject("Grandchild");
    child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
    grandchild->QueryComponent<Transform>()->SetParent(child->QueryComponent<Transform>());
    ::MonoBehaviour* rootScript = Attach(*root, "StartOnly");
    ::MonoBehaviour* childScript = Attach(*child, "StartOnly");
    ::MonoBehaviour* grandchildScript = Attach(*grandchild, "StartOnly");
    ::MonoBehaviour* delayed = Attach(*MakeGameObject("Delayed"), "StartOnly");

    // A delay of zero still isn't immediate: the root exists until the delayed calls run below,
    // which is why its script can be asked for its state.
    DestroyObjectFromScripting(root, 0.0f);
    DestroyObjectFromScripting(delayed, 2.0f);
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled()) << "runs until the destruction";
    EXPECT_TRUE(delayed->GetEnabled()) << "a delayed destruction leaves it running";

    // The ID is read before the update, because the root pointer dangles after it.
    int rootID = root->GetInstanceID();
    // One update carries out the destruction with no delay, while the one due in two seconds stays
    // pending.
    GetDelayedCallManager().Update(DelayedCallManager::kRunAfterScripts);
    EXPECT_EQ(Object::IDToPointer(rootID), nullptr);
    EXPECT_NE(Object::IDToPointer(delayed->GetInstanceID()), nullptr);
}

TEST_F(ScriptObjectServices, ANewScriptableObjectWarnsAndStillGetsItsEngineObject)
{
    // The class needs its script before the managed code says `new`; NotAScript, which gets none,
    // shows the refusal further down.
    MakeScript("PlainAsset");
    LogCapture log;
    MonoObject* asset = ScriptingTestRuntime::Get().InvokeTestMethod("ServiceCalls", "NewAsset", nullptr);
    EXPECT_EQ(log.Count("ScriptingTests.PlainAsset must be instantiated using the ScriptableObject.CreateInstance "
                        "method instead of new PlainAsset."),
              1);
    ::MonoBehaviour* native = dynamic_pptr_cast<::MonoBehaviour>(MonoObjectToObject(asset));
    ASSERT_NE(native, nullptr);
    // The script made this object, not m_Made, so its ID is handed over here.
    m_Made.Keep(native->GetInstanceID());
    // Identity is checked, not mere equality of type: the engine object must hold the very
    // instance that `new` returned, with no second one made for it.
    EXPECT_EQ(native->GetInstance(), asset) << "the managed object is adopted";
    EXPECT_EQ(native->GetScriptType(), kScriptTypeScriptableObject);

    LogCapture creation;
    // Both refusals return null, and each logs its own reason.
    EXPECT_EQ(FindScriptForCreateInstance(TestClass("NotAScript")), nullptr);
    EXPECT_EQ(FindScriptForCreateInstance(nullptr), nullptr);
    EXPECT_TRUE(creation.Contains("Instance of NotAScript couldn't be created because there is no script with that "
                                  "name."));
    EXPECT_TRUE(creation.Contains("Instance couldn't be created because type was null."));
}

} // namespace
