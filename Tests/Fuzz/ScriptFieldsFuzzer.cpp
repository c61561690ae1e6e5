// Fuzzing of a script component's stored fields, read into the managed
// instance of a test script (FieldSerialization.cs) and written back: the
// first byte picks the script, the rest are the fields after the component's
// base fields. Nested arrays of elements without fields, counts and nested
// objects are what the reader must bound by the bytes it reads.
//
// Built two ways from this one source, as the other fuzzers are:
//  - ScriptFieldsFuzzer (clang only): the libFuzzer program, e.g.
//      build-fuzz/Tests/Fuzz/ScriptFieldsFuzzReplay --write-seeds fields-corpus
//      build-fuzz/Tests/Fuzz/ScriptFieldsFuzzer fields-corpus -max_total_time=300
//  - ScriptFieldsFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): the
//    replay program of Tests/Fuzz/FuzzReplay.h; its seeded smoke run is a ctest test.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Scripts whose fields cover every stored kind: values, strings, references,
// nested objects, arrays and lists of each, and elements without fields.
const char* const kScripts[] = {"FieldExample", "MathFields",  "ArrayKinds", "ItemArray", "ReferenceArray",
                                "HollowGrid",   "DeepNesting", "NullArrays", "FloatList", "CurveField"};
const size_t kScriptCount = sizeof(kScripts) / sizeof(kScripts[0]);

class ScriptFieldsFuzz : public ScriptFieldTest
{
public:
    void TestBody() override {}

    void ReadAndWrite(const char* script, const std::vector<UInt8>& fields)
    {
        SetUp();
        ::MonoBehaviour* behaviour = MakeScripted(script);
        if (behaviour != nullptr && behaviour->GetInstance() != nullptr)
        {
            ReadStream(*behaviour, WithBaseFields(*behaviour, fields));
            WriteFields(*behaviour);
        }
        TearDown();
    }

    // The fields a fresh instance of the script writes.
    std::vector<UInt8> DefaultFields(const char* script)
    {
        SetUp();
        std::vector<UInt8> fields = WriteFields(*MakeScripted(script));
        TearDown();
        return fields;
    }
};

ScriptFieldsFuzz& Fuzz()
{
    static ScriptFieldsFuzz* s_Fuzz = []
    {
        if (!ScriptingTestRuntime::Get().IsStarted())
        {
            std::fprintf(stderr, "The scripting runtime did not start\n");
            std::abort();
        }
        return new ScriptFieldsFuzz();
    }();
    return *s_Fuzz;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    LogCapture quiet;
    Fuzz().ReadAndWrite(kScripts[data[0] % kScriptCount], std::vector<UInt8>(data + 1, data + size));
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

FuzzInput Seed(size_t script, const std::vector<UInt8>& fields)
{
    FuzzInput input(1, uint8_t(script));
    input.insert(input.end(), fields.begin(), fields.end());
    return input;
}

size_t ScriptIndex(const char* name)
{
    for (size_t i = 0; i < kScriptCount; ++i)
        if (std::string(kScripts[i]) == name)
            return i;
    std::abort();
}

// Every script's own fields, and nested arrays of elements without fields
// whose few kilobytes once made millions of objects.
std::vector<FuzzInput> MakeSeeds()
{
    std::vector<FuzzInput> seeds;
    for (size_t i = 0; i < kScriptCount; ++i)
        seeds.push_back(Seed(i, Fuzz().DefaultFields(kScripts[i])));
    std::vector<SInt32> grid = {1000};
    grid.insert(grid.end(), 1000, 2000);
    grid.push_back(100000);
    seeds.push_back(Seed(ScriptIndex("HollowGrid"), BytesOfWords(grid)));
    seeds.push_back(Seed(ScriptIndex("HollowGrid"), BytesOfWords({2, 3, 0, 10})));
    seeds.push_back(Seed(ScriptIndex("ItemArray"), BytesOfWords({1000000, 1, 2})));
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 30, 20261215};
    return RunFuzzReplay(target, argc, argv);
}

#endif
