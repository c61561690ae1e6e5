#pragma once
// Script components of the field-serialization scripts (FieldSerialization.cs)
// and what the tests read of them: managed field values, the type-tree nodes
// and the stream bytes that follow the component's base fields.

#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Serialize/TransferUtility.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"

class ScriptFieldTest : public ScriptComponentTest
{
protected:
    // A script component without game object, bound to the test class.
    ::MonoBehaviour* MakeScripted(const char* className);

    // The stream after the base fields (m_GameObject, m_Enabled, m_Script, an empty m_Name).
    static std::vector<UInt8> WriteFields(::MonoBehaviour& behaviour);
    // Reads a whole stream (base fields and fields) into the component.
    static void ReadStream(::MonoBehaviour& behaviour, const std::vector<UInt8>& data);
    // The base fields of the component, then the given field bytes.
    static std::vector<UInt8> WithBaseFields(::MonoBehaviour& behaviour, const std::vector<UInt8>& fields);

    // "name type flags" per managed field node (below the root, after
    // m_Name), children in brackets; the align mark shown as " aligned".
    static std::string DescribeManagedNodes(::MonoBehaviour& behaviour);
    static std::string DescribeNode(const TypeTree& node);
};

MonoClassField* FindField(MonoObject* object, const char* name);

template<class T>
T GetFieldValue(MonoObject* object, const char* name)
{
    T value{};
    mono_field_get_value(object, FindField(object, name), &value);
    return value;
}

template<class T>
void SetFieldValue(MonoObject* object, const char* name, T value)
{
    mono_field_set_value(object, FindField(object, name), &value);
}

MonoObject* GetObjectField(MonoObject* object, const char* name);
void SetObjectField(MonoObject* object, const char* name, void* value);
std::string GetStringField(MonoObject* object, const char* name);

// The stream's little-endian 32-bit words.
std::vector<SInt32> Words(const std::vector<UInt8>& bytes);
std::vector<UInt8> BytesOfWords(const std::vector<SInt32>& words);
SInt32 FloatBits(float value);
