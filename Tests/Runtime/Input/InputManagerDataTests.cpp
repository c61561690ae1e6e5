// The input manager's stored form: its type tree, and axes written by the
// data tool from key names and read back as key codes.

#include "Runtime/Input/InputManager.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <vector>

// This test program binds no doubles of its own, so the body stays empty.
void BindDataToolTestDoubles() {}

namespace
{

class InputManagerDataTest : public DataToolTest
{
};

// Steps from begin() with std::advance, so it needs only iterators of the child container. It has
// no bounds check: an index at or past the child count is undefined behaviour, which is why the
// field count is asserted before the loop below.
const TypeTree& Child(const TypeTree& node, size_t index)
{
    auto it = node.children.begin();
    std::advance(it, index);
    return *it;
}

TEST_F(InputManagerDataTest, TheTypeTreeStoresAxesWithKeyNames)
{
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(ClassID(InputManager), 0, nullptr, CreateNormal));
    TypeTree root;
    TypeTreeTransfer transfer(root, kNoTransferInstructionFlags, nullptr, 0);
    input->TransferTypeTree(transfer);
    // The tree is inspected after the object is gone, so every later check rests on root alone.
    DestroySingleObject(input);

    ASSERT_EQ(1u, root.children.size());
    const TypeTree& axes = Child(root, 0);
    EXPECT_EQ("m_Axes", axes.fieldName);
    EXPECT_EQ("vector", axes.typeName);
    // The mask keeps the low twelve bits, where 2048 (0x800) lies; higher flag bits may differ
    // without failing the test.
    EXPECT_EQ(2048u, axes.metaFlags & 0xFFF);
    // A vector's first child is its array node, and that node's second child describes one
    // element.
    const TypeTree& axis = Child(Child(axes, 0), 1);
    EXPECT_EQ("InputAxis", axis.typeName);
    EXPECT_EQ(3, axis.version);

    // The axis list's flag (2048) reaches every field below it.
    const std::pair<const char*, const char*> kFields[] = {
        {"m_Name", "string"},   {"descriptiveName", "string"},   {"descriptiveNegativeName", "string"},
        {"negativeButton", "string"}, {"positiveButton", "string"}, {"altNegativeButton", "string"},
        {"altPositiveButton", "string"}, {"gravity", "float"}, {"dead", "float"},
        {"sensitivity", "float"}, {"snap", "bool"}, {"invert", "bool"},
        {"type", "int"}, {"axis", "int"}, {"joyNum", "int"},
    };
    ASSERT_EQ(std::size(kFields), axis.children.size());
    for (size_t i = 0; i < std::size(kFields); ++i)
    {
        const TypeTree& field = Child(axis, i);
        EXPECT_EQ(kFields[i].first, field.fieldName);
        EXPECT_EQ(kFields[i].second, field.typeName) << kFields[i].first;
    }
}

TEST_F(InputManagerDataTest, AxesRoundTripThroughTheDataToolByKeyName)
{
    // The first axis sets a key name that does not exist; the second leaves out most fields, so
    // that defaults show after loading.
    const char* source = R"({"objects": [{"name": "InputManager", "class": "InputManager", "id": 1, "fields": {
        "m_Axes": [
            {"m_Name": "Steer", "positiveButton": "right", "negativeButton": "left", "altPositiveButton": "d",
             "altNegativeButton": "no such key", "gravity": 2, "dead": 0.25, "sensitivity": 4, "snap": true,
             "invert": true, "type": 0, "axis": 1, "joyNum": 3},
            {"m_Name": "Shoot", "positiveButton": "joystick 9 button 19", "descriptiveName": "Fire!"}
        ]}}]})";
    // The message after the macro is evaluated only on failure, so m_Errors[0] is not read when
    // the build succeeds.
    ASSERT_TRUE(Build({{"settings.json", source}})) << m_Errors[0];
    InputManager* input = LoadAs<InputManager>("settings", 1);
    ASSERT_NE(nullptr, input);
    ASSERT_EQ(2u, input->GetAxes().size());

    const InputAxis& steer = input->GetAxes()[0];
    EXPECT_EQ("Steer", steer.m_Name);
    EXPECT_EQ(275, steer.m_PositiveKey);
    EXPECT_EQ(276, steer.m_NegativeKey);
    EXPECT_EQ(100, steer.m_AltPositiveKey);
    // An unknown key name reads back as 0, the code for no key, and does not fail the build.
    EXPECT_EQ(0, steer.m_AltNegativeKey);
    EXPECT_EQ(2.0f, steer.m_Gravity);
    EXPECT_EQ(0.25f, steer.m_Dead);
    EXPECT_EQ(4.0f, steer.m_Sensitivity);
    EXPECT_TRUE(steer.m_Snap);
    EXPECT_TRUE(steer.m_Invert);
    EXPECT_EQ(1, steer.m_Axis);
    EXPECT_EQ(3, steer.m_JoyNum);

    const InputAxis& shoot = input->GetAxes()[1];
    // Joystick buttons run in blocks of 20 from 350, so joystick 9 button 19 is 350 + 8 * 20 + 19
    // = 529.
    EXPECT_EQ(529, shoot.m_PositiveKey);
    EXPECT_EQ("Fire!", shoot.m_DescriptiveName);
    EXPECT_EQ(0.001f, shoot.m_Dead); // not in the source: the default
    // The axis exists under this name, but none of its keys is held.
    EXPECT_TRUE(input->GetButtonByName("Steer") == false);
}

} // namespace
