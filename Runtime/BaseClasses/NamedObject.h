#pragma once
// NamedObject: the base of every named asset (meshes, textures, materials,
// clips, fonts, shaders). It adds only the name.

#include "Runtime/BaseClasses/EditorExtension.h"

#include <string>

class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(BaseAllocator* allocator, ObjectCreationMode mode);

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only a name that differs from the current one.
    void SetName(const char* name) override;

protected:
    ~NamedObject() override;

    std::string m_Name;
};
