/*
 * Makes script components bound to a test class and turns what the engine stores of them into
 * values a test can compare: stream bytes, node descriptions and managed field values. WriteFields
 * strips the base fields from a written stream, and WithBaseFields puts them in front of other
 * field bytes so that ReadStream gets a whole stream again. Both count on one fixed base size,
 * which holds while m_Name is empty.
 */
#include "Tests/Runtime/Mono/ScriptFieldTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"

::MonoBehaviour* ScriptFieldTest::MakeScripted(const char* className)
{
    ::MonoBehaviour* behaviour = m_Made.Produce<::MonoBehaviour>();
    behaviour->SetScript(PPtr<::MonoScript>(MakeScript(className)));
    EXPECT_NE(behaviour->GetInstance(), nullptr) << className;
    return behaviour;
}

namespace
{
// m_GameObject (2 words), m_Enabled padded, m_Script (2 words), empty m_Name.
const size_t kBaseBytes = 8 + 4 + 8 + 4;
} // namespace

std::vector<UInt8> ScriptFieldTest::WriteFields(::MonoBehaviour& behaviour)
{
    std::vector<UInt8> data;
    WriteObjectToVector(behaviour, data);
    // A stream shorter than the 24 base bytes gives an empty result, since begin() + 24 would lie
    // past its end. A 32-byte stream gives its last 8 bytes.
    if (data.size() < kBaseBytes)
        return {};
    return std::vector<UInt8>(data.begin() + kBaseBytes, data.end());
}

void ScriptFieldTest::ReadStream(::MonoBehaviour& behaviour, const std::vector<UInt8>& data)
{
    ReadObjectFromVector(behaviour, data);
}

std::vector<UInt8> ScriptFieldTest::WithBaseFields(::MonoBehaviour& behaviour, const std::vector<UInt8>& fields)
{
    std::vector<UInt8> data;
    WriteObjectToVector(behaviour, data);
    // Cuts off the component's current managed fields and keeps the 24 base bytes, so the given
    // fields replace them whole.
    data.resize(kBaseBytes);
    data.insert(data.end(), fields.begin(), fields.end());
    return data;
}

std::string ScriptFieldTest::DescribeNode(const TypeTree& node)
{
    // Both align bits leave the hex value: the node's own one comes back as the suffix below, the
    // one about its children is dropped.
    TransferMetaFlags flags = node.metaFlags & ~TransferMetaFlags(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag);
    std::string text = node.fieldName + " " + node.typeName + " " + FormatString("0x%x", flags);
    if (node.metaFlags & kAlignBytesFlag)
        text += " aligned";
    if (!node.children.empty())
    {
        text += " [";
        bool first = true;
        for (const TypeTree& child : node.children)
        {
            text += (first ? "" : ", ") + DescribeNode(child);
            first = false;
        }
        text += "]";
    }
    return text;
}

std::string ScriptFieldTest::DescribeManagedNodes(::MonoBehaviour& behaviour)
{
    TypeTree root;
    GenerateTypeTree(behaviour, root);
    std::string text;
    bool afterName = false;
    for (const TypeTree& child : root.children)
    {
        if (afterName)
            text += (text.empty() ? "" : " | ") + DescribeNode(child);
        // Set after the check above, so m_Name itself is not described and the text starts with
        // the node behind it.
        afterName = afterName || child.fieldName == "m_Name";
    }
    return text;
}

MonoClassField* FindField(MonoObject* object, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

MonoObject* GetObjectField(MonoObject* object, const char* name)
{
    MonoObject* value = nullptr;
    mono_field_get_value(object, FindField(object, name), &value);
    return value;
}

// For a reference field Mono takes the object pointer itself, not the address of a variable as
// SetFieldValue passes for a value type.
void SetObjectField(MonoObject* object, const char* name, void* value)
{
    mono_field_set_value(object, FindField(object, name), value);
}

std::string GetStringField(MonoObject* object, const char* name)
{
    MonoString* text = reinterpret_cast<MonoString*>(GetObjectField(object, name));
    return text == nullptr ? "(null)" : MonoStringToCpp(text);
}

// Rounds down: 10 bytes give two words and the last two bytes are dropped. The empty check keeps a
// null data() out of memcpy.
std::vector<SInt32> Words(const std::vector<UInt8>& bytes)
{
    std::vector<SInt32> words(bytes.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

std::vector<UInt8> BytesOfWords(const std::vector<SInt32>& words)
{
    std::vector<UInt8> bytes(words.size() * 4);
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

SInt32 FloatBits(float value)
{
    // Copying the bytes avoids a cast that breaks the aliasing rules; 1.0f gives 0x3F800000.
    SInt32 bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}
