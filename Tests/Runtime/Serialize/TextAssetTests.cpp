// Text assets: what assigning a text stores, the UTF-8 check behind it, and
// the stored form of the two strings.

#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/PersistClassTestSupport.h"

namespace
{

struct AssignCase
{
    const char* description;
    std::string text;
    // True stores even malformed UTF-8 unchanged. Such rows are not repeated through
    // SetScriptText, which takes no flag.
    bool keepAsIs;
    std::string stored;
};

// Well-formed UTF-8 is stored whole; one bad byte switches the whole text to a filter that drops
// every byte from 127 up. So 127 survives in the valid two-byte text but not in the seven-byte
// row, where 1, 9, 0 and z remain. The explicit lengths 7 and 4 are needed because a std::string
// built from a bare literal would end at the embedded zero.
const AssignCase kAssignCases[] = {
    {"plain letters", "Hello, world", false, "Hello, world"},
    {"a Latin-1 byte is dropped", "caf\xE9s", false, "cafs"},
    {"kept as is", "caf\xE9s", true, "caf\xE9s"},
    {"a two-byte letter is valid", "caf\xC3\xA9", false, "caf\xC3\xA9"},
    {"a valid text keeps 127", "a\x7F", false, "a\x7F"},
    {"an invalid text keeps 0 to 126 only", std::string("\x01\t\0\x7F\x80z\xFF", 7), false, std::string("\x01\t\0z", 4)},
};

class TextAssetTest : public PersistClassTest
{
};

} // namespace

TEST_F(TextAssetTest, AssigningATextStoresWhatScriptsCanRead)
{
    for (const AssignCase& testCase : kAssignCases)
    {
        TextAsset* asset = Make<TextAsset>();
        EXPECT_TRUE(asset->AssignScriptText(testCase.text, testCase.keepAsIs));
        EXPECT_EQ(asset->GetScriptText(), testCase.stored) << testCase.description;
        if (!testCase.keepAsIs)
        {
            // A fresh asset, so the result cannot be left over from the AssignScriptText call
            // above. SetScriptText must store the same as that call does with keepAsIs false.
            TextAsset* viaSet = Make<TextAsset>();
            EXPECT_TRUE(viaSet->SetScriptText(testCase.text));
            EXPECT_EQ(viaSet->GetScriptText(), testCase.stored) << testCase.description;
        }
    }
}

TEST(UTF8Check, AcceptsOnlyWellFormedSequences)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {std::string("a\0b", 3), true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
        {"\x80", false},                 // a continuation byte alone
        {"\xC3", false},                 // cut short
        {"\xE2\x82", false},
        {"\xC0\x80", false},             // overlong zero
        {"\xE0\x80\xAF", false},         // overlong slash
        {"\xED\xA0\x80", false},         // UTF-16 surrogate half
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false}, // five-byte form
        {"\xC3\x28", false},             // second byte not a continuation
    };
    // PrintToString escapes unprintable bytes, which keeps a failing row readable in the log.
    for (const Case& testCase : cases)
        EXPECT_EQ(IsValidUTF8(testCase.bytes.data(), testCase.bytes.size()), testCase.valid)
            << ::testing::PrintToString(testCase.bytes);
}

TEST_F(TextAssetTest, BothStringsRoundTripByteForByteWithPadding)
{
    TextAsset* asset = Make<TextAsset>();
    asset->SetName("Cube");
    asset->SetScriptTextUnchecked(std::string("ab\0cd", 5));
    std::vector<UInt8> bytes;
    WriteObjectToVector(*asset, bytes);

    // Each string is a four-byte little-endian length, its bytes, then zeros up to a multiple of
    // 4. "Cube" takes 4 + 4 and needs no padding, the script takes 4 + 5 + 3, and the empty path
    // is just its length: 24 bytes in all.
    const UInt8 expected[] = {4, 0, 0, 0, 'C', 'u', 'b', 'e',           // m_Name
                              5, 0, 0, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0, // m_Script, padded to 4
                              0, 0, 0, 0};                                // m_PathName
    EXPECT_EQ(bytes, std::vector<UInt8>(std::begin(expected), std::end(expected)));

    asset->SetPathName("Assets/a.txt");
    // The vector still holds the first write, whose path is empty, so the path check below also
    // depends on this write replacing the old contents.
    WriteObjectToVector(*asset, bytes);
    TextAsset* copy = Make<TextAsset>();
    ReadObjectFromVector(*copy, bytes);
    EXPECT_STREQ(copy->GetName(), "Cube");
    EXPECT_EQ(copy->GetScriptText(), std::string("ab\0cd", 5));
    EXPECT_EQ(copy->GetPathName(), "Assets/a.txt");
}

TEST_F(TextAssetTest, StoredFieldsAreNameScriptThenPath)
{
    TextAsset* asset = Make<TextAsset>();
    TypeTree tree;
    GenerateTypeTree(*asset, tree);
    EXPECT_EQ(tree.typeName, "TextAsset");
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.children)
    {
        fields.push_back(child.fieldName + ":" + child.typeName);
        // Passes when at least one bit of kHiddenMask is set, not necessarily all of them.
        EXPECT_NE(child.metaFlags & kHiddenMask, 0u) << child.fieldName;
    }
    // Vector equality compares position by position, so this pins the order of the fields as well
    // as their types.
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Name:string", "m_Script:string", "m_PathName:string"}));
}

TEST_F(TextAssetTest, IsRegisteredAsANamedAssetWithNoDeclaredName)
{
    TextAsset* asset = Make<TextAsset>();
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->GetClassIDVirtual(), 49);
    EXPECT_EQ(Object::ClassIDToString(49), "TextAsset");
    EXPECT_TRUE(Object::IsDerivedFromClassID(49, ClassID(NamedObject)));
    EXPECT_EQ(asset->GetDeclaredName(), "");
    EXPECT_TRUE(asset->GetScriptText().empty());
    EXPECT_TRUE(asset->GetPathName().empty());
}
