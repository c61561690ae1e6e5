// Fuzzing of the promotion's codecs in the game's own managed code, run in
// the embedded runtime: each input is a campaign body as the network could
// send it, taken as Base64 text, as JSON text (itself and what its Base64
// decodes to) and as a campaign record (Scripts/GameCodecFuzz.cs). Nothing
// may escape as an exception, and decoded values must survive encoding and
// decoding; any finding aborts with the managed side's description.
//
// Built two ways from this one source, as the other fuzzers are:
//  - GameCodecFuzzer (clang only): the libFuzzer program, e.g.
//      build-fuzz/Tests/Fuzz/GameCodecFuzzReplay --write-seeds codec-corpus
//      build-fuzz/Tests/Fuzz/GameCodecFuzzer codec-corpus -max_total_time=300
//    Only the C++ side is instrumented: the managed code runs JIT-compiled,
//    so libFuzzer's guidance stops at the runtime's edge.
//  - GameCodecFuzzReplay (any compiler, KESTROM_FUZZ_REPLAY_MAIN): the replay
//    program of Tests/Fuzz/FuzzReplay.h; its seeded smoke run is a ctest test.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Scripting/ManagedException.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

const char kChecks[] = "CodecChecks";

MonoMethod* CheckMethod()
{
    static MonoMethod* s_Method = [] {
        ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
        if (!runtime.IsStarted())
            return static_cast<MonoMethod*>(nullptr);
        runtime.LoadedManager();
        return runtime.FindTestMethod(kChecks, "TestOneInput");
    }();
    if (s_Method == nullptr)
    {
        std::fprintf(stderr, "The codec checks could not be loaded\n");
        std::abort();
    }
    return s_Method;
}

[[noreturn]] void Finding(const std::string& what, const uint8_t* data, size_t size)
{
    std::fprintf(stderr, "Codec finding: %s\nInput (%zu bytes): ", what.c_str(), size);
    for (size_t i = 0; i < size && i < 256; ++i)
        std::fprintf(stderr, "%02x", data[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MonoMethod* check = CheckMethod();
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    if (size != 0)
        std::memcpy(mono_array_addr(bytes, uint8_t, 0), data, size);
    void* arguments[] = {bytes};
    MonoObject* thrown = nullptr;
    MonoObject* answer = mono_runtime_invoke(check, nullptr, arguments, &thrown);
    if (thrown != nullptr)
    {
        ManagedExceptionDescription description = DescribeManagedException(thrown, "");
        Finding("an exception escaped: " + description.message + "\n" + description.rawStack, data, size);
    }
    std::string failure = answer != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(answer)) : "no answer";
    if (!failure.empty())
        Finding(failure, data, size);
    return 0;
}

#if KESTROM_FUZZ_REPLAY_MAIN

#include "Tests/Fuzz/FuzzReplay.h"

namespace
{

FuzzInput Bytes(const std::string& text)
{
    return FuzzInput(text.begin(), text.end());
}

std::string Base64(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t block = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            block |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size())
            block |= uint8_t(bytes[i + 2]);
        text += kAlphabet[(block >> 18) & 63];
        text += kAlphabet[(block >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(block >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[block & 63] : '=';
    }
    return text;
}

// Campaign documents, good and bad, and JSON at the reader's edges; each
// also as the Base64 body that carries it.
std::vector<FuzzInput> MakeSeeds()
{
    const std::string documents[] = {
        R"({"campaign":"spring-1","app":"com.example.other","firstShow":1,"repeatEvery":2,)"
        R"("landscape":"https://127.0.0.1/l.png","landscapeSize":88000,)"
        R"("portrait":"https://127.0.0.1/p.png","portraitSize":88000,"link":"https://127.0.0.1/app"})",
        R"({"campaign":"x","firstShow":1e400,"repeatEvery":-0.5,"link":null,"extra":[true,false,{}]})",
        R"({"campaign":"y","app":"a","firstShow":2147483648,"repeatEvery":0,"landscape":"http://127.0.0.1/",)"
        R"("landscapeSize":-1,"portrait":7,"portraitSize":1.5,"link":"javascript:void"})",
        R"([1,,2,3, -4.25e-3 ,1.7976931348623157e308,-0,123456789012345678])",
        R"({"a" 1})",
        R"("tab\there \"quoted\" \\ \/ \b\f\n\r \u00c8\u00e9 \ud83d\ude00 \x")",
        "\"caf\xc3\xa9 \x01\x7f raw\"",
        R"({"k":1,"k":[{"k":2}],,"z":"\u12"})",
        std::string(64, '[') + std::string(64, ']'),
        std::string(65, '[') + std::string(65, ']'),
        "[tru, fals, nul]",
        "{\"n\":" + std::string(400, '9') + "}",
    };
    std::vector<FuzzInput> seeds;
    for (const std::string& document : documents)
    {
        seeds.push_back(Bytes(document));
        seeds.push_back(Bytes(Base64(document)));
    }
    for (const char* text : {"QUJD", "QUI=", "QQ==", "", "=", "QU@D", "QU=D", "QUJDQQ", "QR==", "////"})
        seeds.push_back(Bytes(text));
    return seeds;
}

} // namespace

int main(int argc, char** argv)
{
    FuzzTarget target = {&LLVMFuzzerTestOneInput, &MakeSeeds, 1000, 20261214};
    return RunFuzzReplay(target, argc, argv);
}

#endif
