// Proves the embedded runtime works on this machine: start-up with the
// system's configuration, an assembly found through the assemblies path, an
// internal call bound by its managed name, and a managed exception caught
// through the invoke's exception slot with its message and source line.
//
// The runtime can start only once per process, so every case shares one
// runtime that is never shut down.

#include <gtest/gtest.h>

#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/mono-debug.h>

#include <string>

namespace
{
const char* const kSmokeAssemblyName = "KestromSmoke";

int32_t SmokeAdd(int32_t a, int32_t b)
{
    return a + b;
}

// The runtime and the smoke assembly, set up on first use and kept for the
// life of the process.
class SmokeRuntime
{
public:
    static SmokeRuntime& Get()
    {
        static SmokeRuntime s_runtime;
        return s_runtime;
    }

    MonoImage* Image() const { return m_Image; }
    MonoDomain* Domain() const { return m_Domain; }

    MonoMethod* FindMethod(const char* fullName) const
    {
        MonoMethodDesc* description = mono_method_desc_new(fullName, true);
        MonoMethod* method = mono_method_desc_search_in_image(description, m_Image);
        mono_method_desc_free(description);
        return method;
    }

private:
    SmokeRuntime()
    {
        // Search the test's own managed folder before the system's class
        // libraries, as the player does with the bundle's folder.
        mono_set_assemblies_path(KESTROM_SMOKE_MANAGED_DIR);
        mono_config_parse(nullptr);
        mono_debug_init(MONO_DEBUG_FORMAT_MONO);
        m_Domain = mono_jit_init_version("KestromSmoke", "v4.0.30319");
        mono_add_internal_call("KestromSmoke.Native::Add", reinterpret_cast<const void*>(&SmokeAdd));

        MonoAssemblyName* name = mono_assembly_name_new(kSmokeAssemblyName);
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        MonoAssembly* assembly = mono_assembly_load(name, nullptr, &status);
        mono_assembly_name_free(name);
        m_Image = assembly ? mono_assembly_get_image(assembly) : nullptr;
    }

    MonoDomain* m_Domain = nullptr;
    MonoImage* m_Image = nullptr;
};

std::string ToUtf8(MonoString* text)
{
    if (!text)
        return std::string();
    char* utf8 = mono_string_to_utf8(text);
    std::string result(utf8);
    mono_free(utf8);
    return result;
}

std::string ReadStringProperty(MonoObject* object, const char* propertyName)
{
    MonoProperty* property = mono_class_get_property_from_name(mono_object_get_class(object), propertyName);
    if (!property)
        return std::string();
    MonoObject* exception = nullptr;
    MonoObject* value = mono_property_get_value(property, object, nullptr, &exception);
    if (exception)
        return std::string();
    return ToUtf8(reinterpret_cast<MonoString*>(value));
}
}  // namespace

TEST(MonoEmbedSmoke, LoadsAssemblyThroughAssembliesPath)
{
    SmokeRuntime& runtime = SmokeRuntime::Get();
    ASSERT_NE(runtime.Domain(), nullptr);
    ASSERT_NE(runtime.Image(), nullptr);
    std::string path = mono_image_get_filename(runtime.Image());
    EXPECT_EQ(path.rfind(KESTROM_SMOKE_MANAGED_DIR, 0), 0u) << path;
}

TEST(MonoEmbedSmoke, ManagedCallReachesInternalCall)
{
    SmokeRuntime& runtime = SmokeRuntime::Get();
    ASSERT_NE(runtime.Image(), nullptr);
    MonoMethod* method = runtime.FindMethod("KestromSmoke.Entry:AddTwiceThroughHost(int,int)");
    ASSERT_NE(method, nullptr);

    int32_t a = 20;
    int32_t b = 1;
    void* arguments[] = {&a, &b};
    MonoObject* exception = nullptr;
    MonoObject* boxed = mono_runtime_invoke(method, nullptr, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(mono_object_unbox(boxed)), 42);
}

TEST(MonoEmbedSmoke, ManagedExceptionIsCaughtWithMessageAndLine)
{
    SmokeRuntime& runtime = SmokeRuntime::Get();
    ASSERT_NE(runtime.Image(), nullptr);
    MonoMethod* method = runtime.FindMethod("KestromSmoke.Entry:Fail(string)");
    ASSERT_NE(method, nullptr);

    void* arguments[] = {mono_string_new(runtime.Domain(), "smoke exception text")};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, nullptr, arguments, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "InvalidOperationException");
    EXPECT_EQ(ReadStringProperty(exception, "Message"), "smoke exception text");
    // Debug symbols from mcs -debug give the file and line in the trace.
    EXPECT_NE(ReadStringProperty(exception, "StackTrace").find("SmokeEntry.cs:"), std::string::npos);
}

TEST(MonoEmbedSmoke, FloatFormattingReachesClassLibraryHelpers)
{
    // Formatting a float calls native helpers that abort the process when the
    // system's runtime configuration was not parsed.
    SmokeRuntime& runtime = SmokeRuntime::Get();
    ASSERT_NE(runtime.Image(), nullptr);
    MonoMethod* method = runtime.FindMethod("KestromSmoke.Entry:FormatHalf()");
    ASSERT_NE(method, nullptr);
    MonoObject* exception = nullptr;
    MonoObject* text = mono_runtime_invoke(method, nullptr, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    std::string formatted = ToUtf8(reinterpret_cast<MonoString*>(text));
    EXPECT_TRUE(formatted == "0.5" || formatted == "0,5") << formatted;
}
