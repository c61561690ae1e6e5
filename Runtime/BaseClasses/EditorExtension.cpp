#include "Runtime/BaseClasses/EditorExtension.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

EditorExtension::EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode)
{
}

// No fields of its own: its stream is that of its nearest base with fields.
template <class TransferFunction>
void EditorExtension::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(EditorExtension)
