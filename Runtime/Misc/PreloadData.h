#pragma once
// PreloadData: the assets a shared-assets file asks to be loaded before its
// level. In a shared-assets file it is the object with local identifier 1.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <vector>

class PreloadData : public NamedObject
{
    DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    PreloadData(BaseAllocator* allocator, ObjectCreationMode mode);

    std::vector<PPtr<Object>> m_Assets;

protected:
    ~PreloadData() override;
};
