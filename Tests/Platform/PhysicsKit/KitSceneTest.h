#pragma once
// A fixture for kit tests: one SDK whose errors are recorded, and one scene
// under earth's gravity.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Tests/Platform/PhysicsKit/RecordingErrorStream.h"

#include <gtest/gtest.h>

struct KitSceneTest : ::testing::Test
{
    void SetUp() override
    {
        sdk = physkit::Sdk::Create(physkit::Sdk::kVersion, &errors);
        ASSERT_NE(nullptr, sdk);
        scene = NewScene();
        ASSERT_NE(nullptr, scene);
    }
    void TearDown() override { sdk->Release(); }

    physkit::Scene* NewScene()
    {
        physkit::SceneDesc desc;
        desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
        return sdk->CreateScene(desc);
    }
    // A case of a table starts on a scene of its own, with no errors yet.
    void ReplaceScene()
    {
        sdk->ReleaseScene(scene);
        scene = NewScene();
        errors.errors.clear();
    }

    RecordingErrorStream errors;
    physkit::Sdk* sdk = nullptr;
    physkit::Scene* scene = nullptr;
};
