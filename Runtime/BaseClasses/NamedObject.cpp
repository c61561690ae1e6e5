/*
 * Stores an object's name after its base class's fields, and treats a null name as the empty one.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include "Runtime/BaseClasses/ObjectSerialize.h"

#include <cstring>

NamedObject::NamedObject(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode)
{
}

NamedObject::~NamedObject()
{
}

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Base fields must stay first: this order is the stored layout.
    transfer.Transfer(m_Name, "m_Name", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name = name;
}
