#pragma once
// The class registry for the tests of text assets and the script mapper: the
// player layer's classes and a stand-in for the shader class (a text asset
// that answers class 48), built once per program; objects made by a test are
// destroyed after it.

#include <gtest/gtest.h>

#include "Runtime/Serialize/TextAsset.h"
#include "Tests/Common/MadeObjects.h"

class ShaderDouble : public TextAsset
{
public:
    typedef TextAsset Super;
    static int GetClassIDStatic() { return ClassID(Shader); }
    static const char* GetClassStringStatic() { return "Shader"; }
    int GetClassIDVirtual() const override { return ClassID(Shader); }
    ShaderDouble(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode) {}
};

class PersistClassTest : public ObjectMakingTest
{
protected:
    void SetUp() override;
};
