#pragma once
// The player started for real on data folders the data tool built
// (Fixtures/Player), with a few doubles bound to listed class IDs: a listener
// component that records "OnLevelWasLoaded" and may cancel a quit, a
// renderer and a material that hold references, and a holder that skips
// reference tracking. Each test runs in its own process (the program's
// ISOLATE filter), so each starts the player from nothing: the engine lives
// once per process, and a start after another test's cleanup would find it
// torn down.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr int ClassID_LevelListener = ClassID(MeshFilter);
constexpr int ClassID_TestRenderer = ClassID(MeshRenderer);
constexpr int ClassID_TestMaterial = ClassID(Material);
constexpr int ClassID_UntrackedHolder = ClassID(Mesh);
constexpr int ClassID_ScriptDouble = ClassID(MonoBehaviour);

// Records the level-loaded messages it hears and whether its game object
// was active then, and whether the input manager held the quit request when
// the quit message came; cancels the quit there when asked.
class LevelListener : public Component
{
    DECLARE_OBJECT_CLASS(LevelListener, Component)

public:
    LevelListener(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();
    static int s_InitializeCount;

    struct Heard
    {
        int level;
        bool gameObjectActive;
    };
    std::vector<Heard> heard;
    int quitMessages = 0;
    bool quitRequestedOnInput = false;
    bool cancelQuit = false;
};

class TestRenderer : public Component
{
    DECLARE_OBJECT_CLASS(TestRenderer, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    TestRenderer(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    PPtr<Object> m_Material;
};

class TestMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(TestMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    TestMaterial(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    PPtr<Object> m_Texture;
};

// Stays loaded when reached, but keeps nothing loaded on its account.
class UntrackedHolder : public NamedObject
{
    DECLARE_OBJECT_CLASS(UntrackedHolder, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    UntrackedHolder(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}
    bool ShouldSkipReferenceTracking() const override { return true; }
    std::vector<PPtr<Object>> m_Held;
};

// Stands in for a script component (a ScriptableObject-like one has no game object).
class ScriptDouble : public Component
{
    DECLARE_OBJECT_CLASS(ScriptDouble, Component)

public:
    ScriptDouble(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};

// The binding function the tests' player runs: the engine's classes, the
// placeholders and the doubles.
void RegisterPlayerTestClasses();

// The fixture folders the build made: "Sound", "WrongInputManager", "NoNotificationManager".
std::string PlayerFixtureFolder(const std::string& name);

// Hooks of the shell and a quit flag the listener can clear; the
// user-defaults store in a fresh folder.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Both start-up stages on the fixture; false when either fails.
    bool StartPlayer(const std::string& fixture = "Sound");
    // StartPlayer and the first level.
    void StartPlayerWithFirstLevel();
    // Cleans up if the test did not; true when the engine is gone.
    bool m_CleanedUp = false;

    // A run-time game object with a Transform and a listener.
    GameObject* MakeListeningGameObject(const char* name, LevelListener** outListener);
    // The first live game object of that name, or null.
    static GameObject* FindGameObject(const std::string& name);

    std::string m_UserDefaultsFolder;
    LogCapture m_Log;
};

// Every reference any live object holds resolves (loading it if needed).
// Lists the unresolved ones as "<holder class> -> <instance ID>".
std::vector<std::string> FindUnresolvedReferences();
