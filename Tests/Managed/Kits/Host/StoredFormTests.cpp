// The kit's components as the engine's writer stores them: each concrete
// class of the kit made with its defaults, its fields described as a type
// tree (name, type and flags, in stream order) and written through the
// binary writer, compared with Fixtures/StoredForms.txt. Scenes store these
// classes, so a change to their code must leave this text as it is; a
// deliberate change of a stored form rewrites the fixture with
// KESTROM_UPDATE_GOLDENS=1 and commits it with the change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

// Every concrete component class of the kit (controls, panels, sprites,
// text, input, batching, animation and tweening), in the fixture's order.
const char* const kKitClasses[] = {
    "AnimatedSprite", "CompositeSpriteControl", "ContainerControl", "GroupedStateControl",
    "GroupedStateControlVariant", "ListActionButton", "ListButton", "LoadSceneButton", "ManagerButton",
    "ObjectButton", "ObjectRadioButton", "ObjectStateToggle", "OpenUrlButton", "ScrollList", "SliderControl",
    "SliderKnobButton", "SpriteAnimPump", "SpriteBatchManager", "SpriteButton", "SpriteInputField",
    "SpriteStateToggle", "SpriteText", "StateSprite", "StateSpriteVariant", "StaticSprite", "SuperSprite",
    "TargetButton", "Tween", "UIInputManager", "UIPanelNavigator", "UIPointerPanel", "UISimplePanel",
    "UITwoStatePanel", "ZarnAnimManager",
};

const char* const kFixture = KESTROM_UIKIT_SOURCE_FIXTURE_DIR "/StoredForms.txt";

// "name type flags", one line a node, children indented below it.
void DescribeNodes(const TypeTree& node, int depth, std::ostringstream& out)
{
    out << std::string(2 * depth, ' ') << node.fieldName << ' ' << node.typeName << ' '
        << FormatString("0x%x", node.metaFlags) << '\n';
    for (const TypeTree& child : node.children)
        DescribeNodes(child, depth + 1, out);
}

void DescribeBytes(const std::vector<UInt8>& bytes, size_t from, std::ostringstream& out)
{
    for (size_t i = from; i < bytes.size(); i += 32)
    {
        out << "  ";
        for (size_t k = i; k < bytes.size() && k < i + 32; ++k)
            out << FormatString("%02x", bytes[k]);
        out << '\n';
    }
}

class StoredForms : public UIKitTest
{
protected:
    // The class's fields after the component's own (m_GameObject to
    // m_Name), then the stream of those fields.
    std::string Describe(const char* className)
    {
        ::MonoBehaviour* behaviour = m_Made.Produce<::MonoBehaviour>();
        behaviour->SetScript(PPtr<MonoScript>(MakeFirstPassScript(className)));
        if (behaviour->GetInstance() == nullptr)
            return std::string("no instance of ") + className + "\n";
        TypeTree root;
        GenerateTypeTree(*behaviour, root);
        std::vector<UInt8> bytes;
        WriteObjectToVector(*behaviour, bytes);

        std::ostringstream out;
        out << "class " << className << '\n';
        bool afterName = false;
        for (const TypeTree& child : root.children)
        {
            if (afterName)
                DescribeNodes(child, 1, out);
            afterName = afterName || child.fieldName == "m_Name";
        }
        out << "stream\n";
        DescribeBytes(bytes, BaseFieldBytes(), out);
        return out.str();
    }

    // What a component without a script writes: the fields every script
    // component stores before its own.
    size_t BaseFieldBytes()
    {
        std::vector<UInt8> bytes;
        WriteObjectToVector(*m_Made.Produce<::MonoBehaviour>(), bytes);
        return bytes.size();
    }
};

TEST_F(StoredForms, EveryKitClassIsStoredAsTheFixtureHasIt)
{
    std::string stored;
    for (const char* className : kKitClasses)
        stored += Describe(className);
    if (std::getenv("KESTROM_UPDATE_GOLDENS") != nullptr)
    {
        std::ofstream(kFixture, std::ios::binary) << stored;
        GTEST_SKIP() << "rewrote " << kFixture;
    }
    std::string expected;
    ASSERT_TRUE(ReadStringFromFile(&expected, kFixture)) << "no fixture at " << kFixture;
    if (stored == expected)
        return;
    // The first class whose text differs, with both texts, rather than the whole file.
    std::istringstream storedLines(stored), expectedLines(expected);
    std::string storedLine, expectedLine, className;
    int line = 0;
    while (std::getline(expectedLines, expectedLine))
    {
        ++line;
        bool more = static_cast<bool>(std::getline(storedLines, storedLine));
        if (expectedLine.compare(0, 6, "class ") == 0)
            className = expectedLine.substr(6);
        if (!more || storedLine != expectedLine)
        {
            ADD_FAILURE() << "the stored form of " << className << " differs at line " << line << ":\n  fixture: "
                          << expectedLine << "\n  now:     " << (more ? storedLine : "(nothing)");
            return;
        }
    }
    ADD_FAILURE() << "the stored forms go on past the fixture's end (line " << line << ")";
}

} // namespace
