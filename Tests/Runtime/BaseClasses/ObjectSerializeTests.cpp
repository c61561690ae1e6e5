// The serialization slots every persistent class gets from
// DECLARE_OBJECT_SERIALIZE / IMPLEMENT_OBJECT_SERIALIZE.

#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{

// Runs the type tree transfer on objects of two classes that have no serialized fields and checks
// the root node it fills in. The object is passed both to the transfer and as the receiver of the
// call.
class ObjectSerializeTest : public ObjectModelTest
{
};

TEST_F(ObjectSerializeTest, ATypeTreeIsOneBaseNodeNamedAfterTheClass)
{
    struct Case
    {
        Object* object;
        const char* typeName;
    };
    const Case cases[] = {{Make<EditorExtension>(), "EditorExtension"},
                          {Make<DelayedCallManager>(), "DelayedCallManager"}};
    for (const Case& c : cases)
    {
        // A fresh root for each class, so no name or child is carried over from the one before.
        TypeTree root;
        TypeTreeTransfer transfer(root, kNoTransferInstructionFlags, c.object, 0);
        c.object->TransferTypeTree(transfer);
        EXPECT_EQ("Base", root.fieldName);
        // The type name comes from the object's class, while the field name is "Base" for both.
        EXPECT_EQ(c.typeName, root.typeName);
        EXPECT_EQ(0, root.index);
        EXPECT_EQ(0, root.byteSize) << "no fields of their own";
        EXPECT_EQ(0u, root.metaFlags);
        EXPECT_TRUE(root.children.empty());
    }
}

} // namespace
