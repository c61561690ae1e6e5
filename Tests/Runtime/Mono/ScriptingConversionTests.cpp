// Engine objects and their one managed wrapper, and strings both ways.

#include <gtest/gtest.h>
#include <mono/metadata/reflection.h>

#include <thread>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/ScriptingWrapperBackend.h"
#include "Runtime/Export/ExportUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Runs engine objects, strings, arrays, boxed values and native records through the scripting
// conversions and compares what comes back. The cases share one Mono runtime and one loaded
// manager for the whole process, so objects, handles and threads made in a case are ended there or
// left to the fixture. Values usually go out by one conversion and back by its opposite, such as
// ObjectToMonoObject and MonoObjectToObject. The wrapper cases also follow the two links a wrapper
// holds, its instance ID and its cached native pointer, through destruction and weakening. The
// last cases allocate in bulk and on attached threads, so that garbage collections happen during
// the conversions.
class ScriptingConversionTest : public ObjectMakingTest
{
protected:
    // The first call loads the assemblies. A failed assertion in SetUp skips the test body, so no
    // case looks up classes in an image that did not load.
    void SetUp() override { ASSERT_NE(ScriptingTestRuntime::Get().LoadedManager().GetEngineImage(), nullptr); }
};

TEST_F(ScriptingConversionTest, AnObjectHasOneWrapperThatKeepsItsIDAfterTheObjectIsDestroyed)
{
    // Made as a MonoScript but held as a TextAsset, so that the wrapper's class has to be found
    // through a base class further down.
    TextAsset* asset = Make<MonoScript>();
    MonoObject* wrapper = ObjectToMonoObject(asset);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ObjectToMonoObject(asset), wrapper);
    EXPECT_EQ(InstanceIDToMonoObject(asset->GetInstanceID()), wrapper);
    EXPECT_EQ(GetWrapperInstanceID(wrapper), asset->GetInstanceID());
    EXPECT_EQ(GetWrapperCachedPtr(wrapper), asset);
    EXPECT_EQ(MonoObjectToObject(wrapper), asset);
    // Its class has no managed class of its own: the nearest base's is used.
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(wrapper)), "TextAsset");

    // A strong handle keeps the wrapper from being collected while the test still reads it after
    // the object is gone; false leaves it unpinned.
    uint32_t holder = mono_gchandle_new(wrapper, false);
    // Copied now because asset must not be read once DestroySingleObject has run.
    int instanceID = asset->GetInstanceID();
    DestroySingleObject(asset);
    // Destruction cuts only the native link: the cached pointer becomes null and the ID stays, so
    // converting back gives null instead of a dangling pointer.
    EXPECT_EQ(GetWrapperCachedPtr(wrapper), nullptr);
    EXPECT_EQ(GetWrapperInstanceID(wrapper), instanceID);
    EXPECT_EQ(MonoObjectToObject(wrapper), nullptr);
    mono_gchandle_free(holder);
}

TEST_F(ScriptingConversionTest, AWeakenedWrapperTurningStrongGetsItsObjectBack)
{
    TextAsset* asset = Make<TextAsset>();
    MonoObject* wrapper = ObjectToMonoObject(asset);
    // Stands in for a script's own reference. Without it nothing strong would hold the wrapper
    // after the weakening, and the collection could take it.
    uint32_t scriptReference = mono_gchandle_new(wrapper, false);
    asset->MakeScriptingReferenceWeak();
    // The asset itself is still alive here; weakening alone clears the pointer.
    EXPECT_EQ(GetWrapperCachedPtr(wrapper), nullptr);
    CollectManagedHeap();
    // Held by a script: it survives and is bound again.
    ASSERT_TRUE(asset->MakeScriptingReferenceStrong());
    // The same wrapper, not a second one: a script that kept the old reference and native code
    // still mean one object.
    EXPECT_EQ(ObjectToMonoObject(asset), wrapper);
    EXPECT_EQ(GetWrapperCachedPtr(wrapper), asset);
    mono_gchandle_free(scriptReference);
}

TEST_F(ScriptingConversionTest, AWrapperOfAnotherClassConvertsToNull)
{
    TextAsset* asset = Make<TextAsset>();
    Transform* transform = Make<Transform>();
    // The wrapper is live, but its object is a TextAsset. The type asked for is checked against
    // the object, so a mismatch gives null and not a wrongly cast pointer.
    EXPECT_EQ(MonoObjectToObject<Transform>(ObjectToMonoObject(asset)), nullptr);
    EXPECT_EQ(MonoObjectToObject<Transform>(ObjectToMonoObject(transform)), transform);
    EXPECT_EQ(MonoObjectToObject<Transform>(nullptr), nullptr);
}

TEST_F(ScriptingConversionTest, ManagedClassesMapToEngineClassIDs)
{
    const CommonScriptingClasses& common = ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses();
    MonoClass* script = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), "ScriptingTests", "TestBehaviour");
    // A script class has no engine class ID of its own and answers with that of MonoBehaviour.
    EXPECT_EQ(ScriptingClassToClassID(script), ClassID(MonoBehaviour));
    // Scriptable objects share the MonoBehaviour ID, so the ID alone does not tell the two kinds
    // apart.
    EXPECT_EQ(ScriptingClassToClassID(common.scriptableObject), ClassID(MonoBehaviour));
    EXPECT_EQ(ScriptingClassToClassID(common.component), ClassID(Component));
    // A class with no engine counterpart gives -1, which callers have to tell from a real ID.
    EXPECT_EQ(ScriptingClassToClassID(common.systemString), -1);
    EXPECT_TRUE(IsEngineNonBehaviourClass(common.component));
    EXPECT_FALSE(IsEngineNonBehaviourClass(common.monoBehaviour));
    EXPECT_FALSE(IsEngineNonBehaviourClass(script));
}

// The name becomes the suffix of the test's name, so it must be unique among the cases and hold
// only letters, digits and underscores.
struct StringCase
{
    const char* name;
    std::string text;
};

// Adds the parameter to the existing fixture, whose SetUp still runs before each case.
class StringConversionTest : public ScriptingConversionTest, public ::testing::WithParamInterface<StringCase>
{
};

TEST_P(StringConversionTest, RoundTripsThroughAManagedString)
{
    const std::string& text = GetParam().text;
    MonoString* managed = CreateMonoString(text);
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(MonoStringToCpp(managed), text);
}

// The cases differ in how bytes map to UTF-16 units. NonAscii has 10 bytes but 6 units, since two
// of its characters take two bytes and one takes three. The last case is a single character of 4
// bytes that needs a surrogate pair, so a conversion working unit by unit would break it.
INSTANTIATE_TEST_SUITE_P(ScriptingConversion, StringConversionTest,
                         ::testing::Values(StringCase{"Empty", ""}, StringCase{"Ascii256", std::string(256, 'a')},
                                           StringCase{"Ascii300", std::string(300, 'b')},
                                           StringCase{"NonAscii", "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
                                           StringCase{"OutsideTheBasicPlane", "\xF0\x9F\x99\x82"}),
                         [](const ::testing::TestParamInfo<StringCase>& info) { return info.param.name; });

TEST_F(ScriptingConversionTest, UnconvertibleStringsBecomeEmpty)
{
    EXPECT_EQ(MonoStringToCpp(nullptr), "");
    // 0xD800 is the first half of a surrogate pair and 'b' cannot be the second. The whole string
    // is given up: the result is empty, not the leading "a".
    const mono_unichar2 loneSurrogate[] = {'a', 0xD800, 'b'};
    EXPECT_EQ(MonoStringToCpp(mono_string_new_utf16(mono_domain_get(), loneSurrogate, 3)), "");
    EXPECT_EQ(mono_string_length(CreateMonoString(static_cast<const char*>(nullptr))), 0);
    // 0xC3 announces a two-byte character, but a space follows. Again the entire text is dropped,
    // not just the bad byte.
    EXPECT_EQ(mono_string_length(CreateMonoString("bad \xC3 byte")), 0);
}

TEST_F(ScriptingConversionTest, ValueArraysAreCopiedAndEmptyWhenThereIsNoData)
{
    MonoClass* int32 = ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses().systemInt32;
    const int32_t values[] = {3, 1, 4};
    MonoArray* array = CreateScriptingArray(values, 3, int32);
    ASSERT_EQ(GetArrayLength(array), 3);
    EXPECT_EQ(mono_array_get(array, int32_t, 2), 4);
    // With null data the requested length of 3 is ignored: the array is empty, not three zeros.
    EXPECT_EQ(GetArrayLength(CreateScriptingArray(nullptr, 3, int32)), 0);
    EXPECT_EQ(GetArrayLengthOrZero(nullptr), 0);
}

TEST_F(ScriptingConversionTest, BoxedTrueIsOnlyABooleanThatIsTrue)
{
    MonoBoolean yes = 1;
    MonoBoolean no = 0;
    int32_t one = 1;
    EXPECT_TRUE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &yes)));
    EXPECT_FALSE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_boolean_class(), &no)));
    // The integer 1 is not taken for true, so the class of the box counts as well as its value.
    EXPECT_FALSE(IsBoxedTrue(mono_value_box(mono_domain_get(), mono_get_int32_class(), &one)));
    EXPECT_FALSE(IsBoxedTrue(nullptr));
}

TEST_F(ScriptingConversionTest, ANativeRecordKeepsOneHolderThatPointsBackAtIt)
{
    MonoClass* holderClass = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), "ScriptingTests", "RecordHolder");
    ASSERT_NE(holderClass, nullptr);
    // The record keeps the handle of its holder. It starts at 0, for no holder yet; the first call
    // fills it and the second finds the same holder through it.
    struct Record
    {
        uint32_t holderHandle = 0;
        int payload = 7;
    } record;
    MonoObject* holder = GetOrCreateTrackedReference(&record, holderClass);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(GetOrCreateTrackedReference(&record, holderClass), holder);
    void* pointer = nullptr;
    // Mono copies the field's value into the variable whose address it is given, here the native
    // pointer that the holder carries.
    mono_field_get_value(holder, mono_class_get_field_from_name(holderClass, "ptr"), &pointer);
    EXPECT_EQ(pointer, &record);
    EXPECT_EQ(GetOrCreateTrackedReference(nullptr, holderClass), nullptr);
    // The test frees the handle because the record, a local, is about to go out of scope.
    mono_gchandle_free(record.holderHandle);
}

TEST_F(ScriptingConversionTest, OnlyAListHasAnItemsField)
{
    // The `1 is the number of generic parameters. The const_cast is needed because the Mono
    // function takes a plain char*.
    MonoType* list = mono_reflection_type_from_name(const_cast<char*>("System.Collections.Generic.List`1[System.Int32]"), mono_get_corlib());
    MonoType* array = mono_reflection_type_from_name(const_cast<char*>("System.Int32[]"), mono_get_corlib());
    ASSERT_NE(list, nullptr);
    MonoClassField* items = GetListItemsField(list);
    ASSERT_NE(items, nullptr);
    // SZARRAY is Mono's mark for a one-dimensional array that starts at zero, the storage behind a
    // list.
    EXPECT_EQ(mono_type_get_type(mono_field_get_type(items)), MONO_TYPE_SZARRAY);
    EXPECT_EQ(GetListItemsField(array), nullptr);
    EXPECT_EQ(GetListItemsField(nullptr), nullptr);
}

TEST_F(ScriptingConversionTest, AnAttachedThreadMakesManagedObjectsAndFindsWrappers)
{
    TextAsset* asset = Make<TextAsset>();
    // Read on the main thread, so the worker needs only the number and does not touch the asset.
    int instanceID = asset->GetInstanceID();
    std::string text;
    MonoObject* found = nullptr;
    std::thread worker([&] {
        // A thread must be attached before it touches managed objects, and it detaches before it
        // ends.
        AttachCurrentThreadToMono();
        text = MonoStringToCpp(CreateMonoString(std::string(300, 'w')));
        found = InstanceIDToMonoObjectThreadSafe(instanceID, true);
        DetachCurrentThreadFromMono();
    });
    // The worker writes text and found by reference; the join makes them ready to read here.
    worker.join();
    EXPECT_EQ(text, std::string(300, 'w'));
    EXPECT_EQ(found, ObjectToMonoObject(asset));
}

// The main thread and threads attached to the runtime make strings and
// wrappers from native code at once (about 150 MB): the collections that
// those allocations start on any of the threads stop the others wherever
// they are, and every object comes out whole.
TEST_F(ScriptingConversionTest, AttachedThreadsAndTheMainThreadAllocateTogetherThroughCollections)
{
    // The strings take 1024 bytes of characters each (512 units of 2 bytes), and three threads
    // make 50000, which gives the 150 MB or so.
    const int kStrings = 50000;
    const std::string text(512, 't');
    auto allocate = [&text](int& whole) {
        for (int i = 0; i < kStrings; ++i)
            whole += mono_string_length(CreateMonoString(text)) == int(text.size()) ? 1 : 0;
        for (int i = 0; i < kStrings; ++i)
            whole += InstantiateWrapperForClassID(ClassID(GameObject)) != nullptr ? 1 : 0;
    };
    // Each thread counts in a slot of its own, the main thread in the last, so the counts need no
    // lock.
    int whole[3] = {};
    std::thread workers[2];
    for (int worker = 0; worker < 2; ++worker)
        workers[worker] = std::thread([&, worker] {
            AttachCurrentThreadToMono();
            allocate(whole[worker]);
            DetachCurrentThreadFromMono();
        });
    // Runs before the joins, so that the main thread allocates alongside the workers.
    allocate(whole[2]);
    for (std::thread& worker : workers)
        worker.join();
    for (int made : whole)
        EXPECT_EQ(made, 2 * kStrings);
}

// Wrappers made by native code outside any internal call start collections
// of their own, which the process survives.
TEST_F(ScriptingConversionTest, WrappersMadeFromNativeCodeSurviveTheCollectionsTheyStart)
{
    MonoObject* last = nullptr;
    // Only the newest wrapper stays referenced from here; the earlier ones are garbage for the
    // collections to reclaim.
    for (int i = 0; i < 300000; ++i)
        last = InstantiateWrapperForClassID(ClassID(GameObject));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(mono_object_get_class(last), GetScriptingVTableForClassID(ClassID(GameObject)) != nullptr
                                               ? mono_vtable_class(GetScriptingVTableForClassID(ClassID(GameObject)))
                                               : nullptr);
}

} // namespace
