#pragma once
// Kestrom::Material: binds a shader to property values. Only its declaration
// exists so far, so that renderers can hold references to materials and
// store them in files; the shaders subsystem builds the class itself. No
// factory is bound, so no material can yet be produced or loaded.

#include "Runtime/BaseClasses/NamedObject.h"

namespace Kestrom
{

class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material, NamedObject)

public:
    Material(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

protected:
    ~Material() override {}
};

} // namespace Kestrom

using Kestrom::Material;
