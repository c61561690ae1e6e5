// Script fields of array and List<T> types: the same stream and type tree
// for both, the element kinds, what reads allocate, and damaged counts.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include "Runtime/Mono/MonoFieldTransfer.h"
#include "Runtime/Serialize/LoadAllowance.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"

namespace
{

// Adds access to array and list fields to the script field fixture. The tests below write a
// component to bytes, read made-up bytes into it and look at the managed objects that result.
class ManagedArrayFields : public ScriptFieldTest
{
protected:
    // Returns the array that the field holds now. A read can put another one in its place, so
    // fetch it again after each read unless the test is about that.
    static MonoArray* ArrayField(MonoObject* instance, const char* name)
    {
        return reinterpret_cast<MonoArray*>(GetObjectField(instance, name));
    }
    // A list's item array and count.
    static MonoArray* Items(MonoObject* list) { return reinterpret_cast<MonoArray*>(GetObjectField(list, "_items")); }
    // Reads the private fields of List<T>. The item array may be longer than _size, so its length
    // is the capacity and not the number of elements.
    static int Count(MonoObject* list) { return GetFieldValue<SInt32>(list, "_size"); }
};

TEST_F(ManagedArrayFields, AListAndAnArrayOfTheSameIntsAreStoredAlike)
{
    ::MonoBehaviour* behaviour = MakeScripted("IntArrayAndList");
    EXPECT_EQ(DescribeManagedNodes(*behaviour),
              "array vector 0x800 [Array Array 0x800 [size SInt32 0x800, data int 0x800]] | "
              "list vector 0x800 [Array Array 0x800 [size SInt32 0x800, data int 0x800]]");
    // The count 3 and its elements for the array, then the same four words again for the list.
    EXPECT_EQ(Words(WriteFields(*behaviour)), (std::vector<SInt32>{3, 1, 2, 3, 3, 1, 2, 3}));

    // One element, 9, for the array, then two, 4 and 5, for the list. The counts differ from each
    // other and from the 3 held before, so both fields have to be resized.
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({1, 9, 2, 4, 5})));
    MonoObject* instance = behaviour->GetInstance();
    MonoArray* array = ArrayField(instance, "array");
    ASSERT_EQ(GetArrayLength(array), 1);
    EXPECT_EQ(mono_array_get(array, SInt32, 0), 9);
    MonoObject* list = GetObjectField(instance, "list");
    EXPECT_EQ(Count(list), 2);
    EXPECT_EQ(GetArrayLength(Items(list)), 2) << "a read list's capacity is its count";
    EXPECT_EQ(mono_array_get(Items(list), SInt32, 1), 5);
}

TEST_F(ManagedArrayFields, NullArraysAndListsAreFilledByEveryVisitor)
{
    ::MonoBehaviour* behaviour = MakeScripted("NullArrays");
    MonoObject* instance = behaviour->GetInstance();
    // One count for each of the three null fields. The write also has a side effect checked next:
    // the list of Serializable items exists afterwards, while the plain int array stays null.
    EXPECT_EQ(Words(WriteFields(*behaviour)), (std::vector<SInt32>{0, 0, 0})) << "null is written as count 0";
    MonoObject* items = GetObjectField(instance, "items");
    ASSERT_NE(items, nullptr) << "writing made the list of a Serializable class";
    EXPECT_EQ(Count(items), 0);
    EXPECT_EQ(ArrayField(instance, "values"), nullptr) << "writing leaves a null array alone";

    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({0, 0, 0})));
    ASSERT_NE(ArrayField(instance, "values"), nullptr) << "read back as an empty array, not null";
    EXPECT_EQ(GetArrayLength(ArrayField(instance, "values")), 0);

    // A remap that writes back turns a null reference array into an empty one.
    SetObjectField(instance, "references", nullptr);
    // The map is empty, so no reference changes; that the field is visited and written back is
    // enough to make the array.
    RemapPPtrs(*behaviour, {}, 0);
    ASSERT_NE(ArrayField(instance, "references"), nullptr);
    EXPECT_EQ(GetArrayLength(ArrayField(instance, "references")), 0);

    ::MonoBehaviour* described = MakeScripted("NullArrays");
    // A second, untouched component is needed, because the first one no longer has its null
    // fields. In the tree the list of items carries the name of its element class where the other
    // two say vector.
    EXPECT_EQ(DescribeManagedNodes(*described),
              "values vector 0x800 [Array Array 0x800 [size SInt32 0x800, data int 0x800]] | "
              "items Item 0x800 [Array Array 0x800 [size SInt32 0x800, data Generic Mono 0x800 [value int 0x800, "
              "name string 0x800 [Array Array 0x801 aligned [size SInt32 0x801, data char 0x801]]]]] | "
              "references vector 0x800 [Array Array 0x800 [size SInt32 0x800, data PPtr<$Component> 0x800 "
              "[m_FileID SInt32 0x801, m_PathID SInt32 0x801]]]");
    EXPECT_NE(GetObjectField(described->GetInstance(), "items"), nullptr) << "a type tree makes the list too";
}

TEST_F(ManagedArrayFields, AListWritesItsCountNotItsCapacity)
{
    ::MonoBehaviour* behaviour = MakeScripted("FloatList");
    // FloatBits gives each float's bit pattern, so that counts and floats can be compared as one
    // row of words. Only the three counted elements are written.
    EXPECT_EQ(Words(WriteFields(*behaviour)), (std::vector<SInt32>{3, FloatBits(1), FloatBits(2), FloatBits(3)}));
    // Reads the component's own bytes back. The item array is then exactly as long as the count,
    // with no spare room.
    ReadStream(*behaviour, WithBaseFields(*behaviour, WriteFields(*behaviour)));
    MonoObject* list = GetObjectField(behaviour->GetInstance(), "values");
    EXPECT_EQ(Count(list), 3);
    EXPECT_EQ(GetArrayLength(Items(list)), 3);
}

// Builds the expected bytes by hand, part by part, then checks that writing gives them and that
// reading and writing again changes nothing.
TEST_F(ManagedArrayFields, ElementKindsHaveTheirStoredForms)
{
    ::MonoBehaviour* behaviour = MakeScripted("ArrayKinds");
    std::string nodes = DescribeManagedNodes(*behaviour);
    EXPECT_NE(nodes.find("flags vector 0x900 [Array Array 0x900 aligned [size SInt32 0x900, data UInt8 0x900]]"),
              std::string::npos)
        << nodes;
    EXPECT_NE(nodes.find("points vector 0x800 [Array Array 0x800 [size SInt32 0x800, data Vector3f 0x2800"),
              std::string::npos);
    EXPECT_NE(nodes.find("colours vector 0x800 [Array Array 0x800 [size SInt32 0x800, data ColorRGBA 0x2800 "
                         "[rgba UInt32 0x2800]]]"),
              std::string::npos);

    // Three strings, each a length and its characters filled up to four bytes: "a", the null one
    // as length 0, and "ccc", whose shifts place the characters in the three low bytes and leave
    // the top one as padding.
    std::vector<UInt8> expected = BytesOfWords({3, 1, 'a', 0, 3, 'c' | 'c' << 8 | 'c' << 16});  // texts, null as ""
    std::vector<UInt8> flags = {5, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0};  // five bytes, three of padding
    // Count 2, the bytes 1 and 2, then two bytes of padding to reach a multiple of four.
    std::vector<UInt8> bytes = {2, 0, 0, 0, 1, 2, 0, 0};
    // One point of three floats, then one colour whose four bytes are 1, 2, 3, 4 in memory. The
    // last 1 already belongs to the next part: it is the count of the byte enums.
    std::vector<UInt8> rest = BytesOfWords({1, FloatBits(1), FloatBits(2), FloatBits(3), 1, 0x04030201, 1});
    // The single element 200 in one byte, with three of padding.
    std::vector<UInt8> byteEnums = {200, 0, 0, 0};
    // Count 1 and a value that would not fit in 16 bits, so a narrower element would be noticed.
    std::vector<UInt8> intEnums = BytesOfWords({1, 70000});
    // The order is that of the fields in the stream. The data carries no names, so a swapped part
    // would be read into the wrong field.
    for (const std::vector<UInt8>* part : {&flags, &bytes, &rest, &byteEnums, &intEnums})
        expected.insert(expected.end(), part->begin(), part->end());
    EXPECT_EQ(WriteFields(*behaviour), expected);

    ReadStream(*behaviour, WithBaseFields(*behaviour, expected));
    MonoArray* texts = ArrayField(behaviour->GetInstance(), "texts");
    ASSERT_EQ(GetArrayLength(texts), 3);
    EXPECT_EQ(MonoStringToCpp(mono_array_get(texts, MonoString*, 1)), "");
    EXPECT_NE(mono_array_get(texts, MonoString*, 1), nullptr) << "a null element reads back as an empty string";
    // The null text is now an empty string in memory, yet the bytes stay the same, as both are
    // stored as length 0.
    EXPECT_EQ(WriteFields(*behaviour), expected);
}

TEST_F(ManagedArrayFields, UnsupportedElementTypesAreAbsent)
{
    ::MonoBehaviour* behaviour = MakeScripted("SkippedArrays");
    LogCapture log;
    // An unsupported field leaves no trace: no node in the tree here, and no count in the stream
    // below, which holds only the 6 of the field 'last'.
    EXPECT_EQ(DescribeManagedNodes(*behaviour), "last int 0x800");
    EXPECT_EQ(Words(WriteFields(*behaviour)), (std::vector<SInt32>{6}));
    // Reported once while the tree was described and once while the fields were written.
    EXPECT_EQ(log.Count("Unsupported enum type: shortEnums"), 2);
}

TEST_F(ManagedArrayFields, NestedObjectArraysKeepTheirElementsWhenTheLengthMatches)
{
    ::MonoBehaviour* behaviour = MakeScripted("ItemArray");
    MonoObject* instance = behaviour->GetInstance();
    // A null element is made by the writer: three elements {3, "item"}.
    std::vector<UInt8> written = WriteFields(*behaviour);
    // Fetched after the write, which has put an object where the null element was.
    MonoArray* array = ArrayField(instance, "items");
    ASSERT_NE(mono_array_get(array, MonoObject*, 1), nullptr);
    EXPECT_EQ(Words(written)[0], 3);

    MonoObject* first = mono_array_get(array, MonoObject*, 0);
    // Each element is its value and the length 0 of an empty name, so 41, 0 is the first one.
    std::vector<UInt8> three = BytesOfWords({3, 41, 0, 42, 0, 43, 0});
    ReadStream(*behaviour, WithBaseFields(*behaviour, three));
    // Same length, so the array and its element objects are kept and only filled anew. Script code
    // holding a reference to an element goes on seeing the current data.
    EXPECT_EQ(ArrayField(instance, "items"), array);
    EXPECT_EQ(mono_array_get(array, MonoObject*, 0), first);
    EXPECT_EQ(GetFieldValue<SInt32>(first, "value"), 41);
    EXPECT_EQ(GetStringField(first, "name"), "");

    std::vector<UInt8> four = BytesOfWords({4, 1, 0, 2, 0, 3, 0, 4, 0});
    ReadStream(*behaviour, WithBaseFields(*behaviour, four));
    MonoArray* resized = ArrayField(instance, "items");
    ASSERT_EQ(GetArrayLength(resized), 4);
    // Four elements do not fit the old array of three, so a new one is made with new elements, and
    // the old objects are not carried over.
    EXPECT_NE(mono_array_get(resized, MonoObject*, 0), first);
    EXPECT_EQ(GetFieldValue<SInt32>(mono_array_get(resized, MonoObject*, 3), "value"), 4);
}

TEST_F(ManagedArrayFields, ReferenceArraysResolveEachElementAndRefuseOtherClasses)
{
    ::MonoBehaviour* target = MakeScripted("FieldBase");
    ::MonoBehaviour* other = MakeScripted("BoolThenInt");
    ::MonoBehaviour* behaviour = MakeScripted("ReferenceArray");
    MonoObject* instance = behaviour->GetInstance();
    // The ID belonged to a real object that is destroyed before the read, so it is well formed but
    // finds nothing.
    int stale = MakeScripted("FieldBase")->GetInstanceID();
    DestroySingleObject(Object::IDToPointer(stale));

    LogCapture log;
    // Each reference takes two words, the instance ID and a 0. The first array gets other and the
    // destroyed object; the list gets target and then other, whose class it does not accept.
    ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({2, other->GetInstanceID(), 0, stale, 0,  //
                                                                     2, target->GetInstanceID(), 0,
                                                                     other->GetInstanceID(), 0})));
    MonoArray* references = ArrayField(instance, "references");
    ASSERT_EQ(GetArrayLength(references), 2);
    EXPECT_EQ(mono_array_get(references, MonoObject*, 0), other->GetInstance());
    EXPECT_EQ(mono_array_get(references, MonoObject*, 1), nullptr) << "a destroyed object reads as null";
    MonoObject* scripts = GetObjectField(instance, "scripts");
    ASSERT_EQ(Count(scripts), 2);
    EXPECT_EQ(mono_array_get(Items(scripts), MonoObject*, 0), target->GetInstance());
    // The refused element stays in place as null, so the list keeps its length of 2 and later
    // elements would keep their index. The log names the field and the index.
    EXPECT_EQ(mono_array_get(Items(scripts), MonoObject*, 1), nullptr);
    EXPECT_TRUE(log.Contains("Element 1 of the field 'scripts' is left empty"));

    // Elements that could not be resolved are written as 0, 0 and still counted, so the lost ID
    // does not come back into the stream.
    EXPECT_EQ(Words(WriteFields(*behaviour)), (std::vector<SInt32>{2, other->GetInstanceID(), 0, 0, 0, 2,
                                                                    target->GetInstanceID(), 0, 0, 0}));
}

// Each case puts a bad count at the start of the script's data and expects a report, a surviving
// instance and an empty field instead of a failed or huge allocation.
TEST_F(ManagedArrayFields, DamagedCountsLeaveTheFieldEmptyAndAreReported)
{
    struct DamagedCase
    {
        const char* className;
        std::vector<SInt32> words;
    };
    // Two kinds of damage: negative counts, and counts larger than the data behind them, such as a
    // string of 100 bytes with only 4 left. ArrayKinds is checked only for the report and the
    // surviving instance.
    const DamagedCase kCases[] = {
        {"IntArrayAndList", {-1}},
        {"IntArrayAndList", {0x7fffffff, 1}},
        {"ItemArray", {-5}},
        {"ItemArray", {1000000, 1, 2}},
        {"ArrayKinds", {-2}},
        {"NullString", {-3}},
        {"NullString", {100, 1}},
    };
    for (const DamagedCase& test : kCases)
    {
        ::MonoBehaviour* behaviour = MakeScripted(test.className);
        LogCapture log;
        ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords(test.words)));
        // At least one entry, not exactly one, because the fields after the damaged one may have
        // something to report as well.
        EXPECT_GE(log.Size(), 1u) << test.className << " " << test.words[0];
        MonoObject* instance = behaviour->GetInstance();
        ASSERT_NE(instance, nullptr);
        std::string className = test.className;
        if (className == "IntArrayAndList")
        {
            EXPECT_EQ(GetArrayLength(ArrayField(instance, "array")), 0);
        }
        else if (className == "ItemArray")
        {
            EXPECT_EQ(GetArrayLength(ArrayField(instance, "items")), 0);
        }
        else if (className == "NullString")
        {
            EXPECT_EQ(GetStringField(instance, "text"), "");
        }
    }
}

// Nested arrays of elements without fields: a few kilobytes once made
// millions of objects. A read makes at most one object a byte it reads and
// kManagedObjectAllowance more; beyond that the data is damaged.
TEST_F(ManagedArrayFields, ElementsWithoutFieldsAreBoundedByTheBytesRead)
{
    ::MonoBehaviour* behaviour = MakeScripted("HollowGrid");
    {
        // 1000 rows of 2000 cells each, in 4 KB.
        std::vector<SInt32> words = {1000};
        // A row is stored as nothing but its cell count, as cells have no fields. 1000 rows and
        // 2000 cells in each would make over two million objects from 1002 words, or 4008 bytes;
        // the final 0 is the count of the list 'more'.
        words.insert(words.end(), 1000, 2000);
        words.push_back(0);
        LogCapture log;
        ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords(words)));
        EXPECT_EQ(log.Count("more nested objects than their bytes can describe"), 1);
        MonoArray* rows = ArrayField(behaviour->GetInstance(), "rows");
        ASSERT_NE(rows, nullptr);
        size_t made = 0;
        for (int i = 0; i < GetArrayLength(rows); ++i)
        {
            MonoObject* row = mono_array_get(rows, MonoObject*, i);
            // Counts the row and its cells. A row may be null where the read stopped, and it is
            // still counted as one.
            made += 1 + (row != nullptr ? size_t(GetArrayLength(ArrayField(row, "cells"))) : 0);
        }
        // Four bytes a word. The base fields are left out of the sum, which only makes the limit
        // tighter.
        EXPECT_LE(made, words.size() * 4 + kManagedObjectAllowance);
    }
    {
        // Within the allowance, elements without fields are read as stored.
        LogCapture log;
        // Two rows with 3 and 0 cells, then 10 elements in 'more': 15 objects from these 16 bytes,
        // so the read finishes with nothing logged.
        ReadStream(*behaviour, WithBaseFields(*behaviour, BytesOfWords({2, 3, 0, 10})));
        EXPECT_EQ(log.Size(), 0u);
        MonoArray* rows = ArrayField(behaviour->GetInstance(), "rows");
        ASSERT_EQ(GetArrayLength(rows), 2);
        EXPECT_EQ(GetArrayLength(ArrayField(mono_array_get(rows, MonoObject*, 0), "cells")), 3);
        EXPECT_EQ(GetArrayLength(ArrayField(mono_array_get(rows, MonoObject*, 1), "cells")), 0);
        MonoObject* more = GetObjectField(behaviour->GetInstance(), "more");
        EXPECT_EQ(Count(more), 10);
    }
}

// The allowance beyond the bytes read belongs to the load, not to each
// component: a thousand components of 36 stored bytes, each "one row of
// 65,000 cells without fields", once made 65 million objects (1.58 GB), the
// allowance given to every one of them.
TEST_F(ManagedArrayFields, ComponentsOfOneLoadShareOneAllowance)
{
    const int kComponents = 1000;
    std::vector<::MonoBehaviour*> behaviours;
    for (int i = 0; i < kComponents; ++i)
        behaviours.push_back(MakeScripted("HollowGrid"));
    // One row of 65,000 cells and an empty 'more'. The components are all of one class, so a
    // single stream serves for each of them.
    const std::vector<UInt8> stream = WithBaseFields(*behaviours[0], BytesOfWords({1, 65000, 0}));

    // Passed to each read below, which is what makes the thousand components draw on one
    // allowance. It has to outlive the loop.
    LoadAllowance load;
    rusage before = {};
    // ru_maxrss is the peak of the process and never falls, so it is taken after the components
    // are made; the difference then shows only what the reads added.
    getrusage(RUSAGE_SELF, &before);
    LogCapture log;
    for (::MonoBehaviour* behaviour : behaviours)
        ReadObjectFromVector(*behaviour, stream, kNoTransferInstructionFlags, &load);
    rusage after = {};
    getrusage(RUSAGE_SELF, &after);

    // One report for the whole load, not one for each component that comes after the allowance has
    // run out.
    EXPECT_EQ(log.Count("more nested objects than their bytes can describe"), 1);
    size_t made = 0;
    for (::MonoBehaviour* behaviour : behaviours)
    {
        MonoArray* rows = ArrayField(behaviour->GetInstance(), "rows");
        // Components read after the limit was reached may have no rows at all, hence the null
        // check in the loop's condition.
        for (int i = 0; rows != nullptr && i < GetArrayLength(rows); ++i)
        {
            MonoObject* row = mono_array_get(rows, MonoObject*, i);
            made += 1 + (row != nullptr ? size_t(GetArrayLength(ArrayField(row, "cells"))) : 0);
        }
    }
    // The bytes of all thousand streams count, but the allowance is added once. Given to each
    // component, it would be added a thousand times.
    EXPECT_LE(made, stream.size() * kComponents + kManagedObjectAllowance);
    // Linux gives ru_maxrss in kilobytes, so the limit is 100 MB of growth.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "KB";
}

} // namespace
