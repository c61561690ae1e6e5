#pragma once
// Fixture of the cloning tests: serializable doubles bound to listed class
// IDs (a component with references and a payload as MeshFilter, a script-like
// behaviour as MonoBehaviour, an asset as Material, a component nothing can
// produce as ParticleAnimator), a small scene built from them, and a journal
// of what the objects saw, in order.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

constexpr int ClassID_CloneTestComponent = ClassID(MeshFilter);
constexpr int ClassID_CloneTestScript = ClassID(MonoBehaviour);
constexpr int ClassID_CloneTestAsset = ClassID(Material);
constexpr int ClassID_UnproducibleComponent = ClassID(ParticleAnimator);

struct JournalEntry
{
    int instanceID;
    std::string event;
};
std::vector<JournalEntry>& CloneJournal();

// Holds one reference followed like any field, one to a shared asset, a
// number and a byte payload of any size (to cross block boundaries).
class CloneTestComponent : public Component
{
    DECLARE_OBJECT_CLASS(CloneTestComponent, Component)
    DECLARE_OBJECT_SERIALIZE()

public:
    CloneTestComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
    static void InitializeClass();

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void TransformChanged(int mask);

    float m_Value = 0.0f;
    PPtr<Object> m_Target;
    PPtr<Object> m_Asset;
    std::vector<UInt8> m_Payload;
};

class CloneTestScript : public Behaviour
{
    DECLARE_OBJECT_CLASS(CloneTestScript, Behaviour)
    DECLARE_OBJECT_SERIALIZE()

public:
    CloneTestScript(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    SInt32 m_Speed = 0;
};

class CloneTestAsset : public NamedObject
{
    DECLARE_OBJECT_CLASS(CloneTestAsset, NamedObject)
    DECLARE_OBJECT_SERIALIZE()

public:
    CloneTestAsset(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    float m_Shininess = 0.0f;
};

// A listed class whose implementation nobody binds: the engine cannot produce it.
class UnproducibleComponent : public Component
{
    DECLARE_OBJECT_CLASS(UnproducibleComponent, Component)

public:
    UnproducibleComponent(BaseAllocator* allocator, ObjectCreationMode mode) : Component(allocator, mode) {}
};

// Every instance ID that a reference of the object holds, as the remap walk sees them.
std::vector<int> CollectReferencedIDs(Object& object);

// Starts the engine once per process, clears the journal, and destroys at the
// end every object that appeared during the test (copies included).
class CloneTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Reset, named, with a Transform unless asked otherwise, active unless asked otherwise.
    GameObject* MakeGameObject(const char* name, bool withTransform = true, bool active = true);
    template <class T>
    T* AddNew(GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, nullptr, CreateNormal));
        gameObject.AddComponentInternal(component);
        return component;
    }
    CloneTestAsset* MakeAsset(const char* name);
    UnproducibleComponent* AddUnproducible(GameObject& gameObject);

    // The scene: "World" (outside the clone) is the father of "Player", whose
    // children are "Left" and "Right"; each of the three has a Transform, a
    // CloneTestComponent and a CloneTestScript. References: Player's
    // component -> Right's transform, Left's -> the Player game object,
    // Right's -> World's transform (outside); all three -> the shared asset.
    struct Scene
    {
        GameObject* world;
        GameObject* player;
        GameObject* left;
        GameObject* right;
        CloneTestAsset* asset;
    };
    Scene BuildScene(bool active = true);

    static Transform& TransformOf(GameObject& gameObject) { return *gameObject.QueryComponent<Transform>(); }
    template <class T>
    static T& ComponentOf(GameObject& gameObject)
    {
        return *gameObject.QueryComponent<T>();
    }

private:
    std::set<int> m_LiveBefore;
};
