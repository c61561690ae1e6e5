#pragma once
// Game objects and components. A game object is a named, ordered list of
// (class ID, component) pairs with a layer, a tag and an active flag; every
// subsystem finds its components through QueryComponent. A component belongs
// to at most one game object and knows it; only the game object sets that
// link. While active, a game object sits in one of the two lists of the
// GameObjectManager that the object finders walk.
//
// Engine messages are delivered here, to the components whose class handles
// them (MessageHandler.h). Everything in this unit is main-thread only.
//
// Sections: Component - GameObject - active lists - message sending.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeTypes.h"
#include "Runtime/Utilities/FrontGapVector.h"
#include "Runtime/Utilities/LinkedList.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ComponentIndex;

// Why a component is deactivated (Component::Deactivate).
enum DeactivateOperation
{
    kNormalDeactivate = 0,                     // a script set its game object inactive
    kLevelLoadDeactivate = 1,                  // the level loader, before it wakes loaded objects
    kWillDestroySingleComponentDeactivate = 2, // the component is removed from an active game object
    kWillDestroyGameObjectDeactivate = 3,      // its game object is about to be destroyed
};

// Interest bits a component returns from GetSupportedMessages.
enum SupportedMessageBits
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    kTransformChangedNotification = 8,
    kHasOnWillRenderObject = 16,
};

namespace Kestrom
{

class GameObject;

// ---- Component ------------------------------------------------------------------------------

class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    Component(BaseAllocator* allocator, ObjectCreationMode mode);

    // Null while detached.
    GameObject* GetGameObject() const;
    // Attached to a game object that is active.
    bool IsActive() const;
    // The bit of the game object's layer in a layer mask (layer 0's while
    // detached).
    UInt32 GetLayerMask() const;

    // Forwarded to the game object; nothing happens while detached.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T>
    void SendMessage(const MessageIdentifier& message, T value, int typeTag)
    {
        MessageData data(value, typeTag);
        SendMessageAny(message, data);
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override {}
    // A loaded component whose game object does not list it is detached:
    // nothing would otherwise clear its link when that game object goes.
    void CheckConsistency() override;
    // The game object's name, or the class name while detached.
    const char* GetName() const override;
    void SetName(const char* name) override;
    void ClearTransientState() override;

    // ---- Slots added by Component -----------------------------------------------------------

    // The interest bits (SupportedMessageBits) its game object ORs together.
    virtual int GetSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int newMask) {}
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation operation) {}

    // Components whose keys are equal answer the same messages sent by name
    // (a script component: its script's methods); null for none. A
    // component whose key changes while attached tells its game object
    // (GameObject::NamedMessageKeyChanged).
    virtual const void* GetNamedMessageKey() const { return nullptr; }

protected:
    // Tells whoever watches this component's destruction (notification manager).
    ~Component() override;

private:
    friend class GameObject;
    ImmediatePtr<GameObject> m_GameObject;
    UInt64 m_Place = 0; // its place in its game object's list (ComponentPair::place)
};

// ---- GameObject -----------------------------------------------------------------------------

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension)
    DECLARE_OBJECT_SERIALIZE()

public:
    // The class ID is the component's at attachment; queries test it without
    // resolving the component.
    struct ComponentPair
    {
        // Stored as a "pair" of "first" (the class ID) and "second" (the reference).
        static const char* GetTypeString() { return "pair"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer);

        SInt32 classID = 0;
        ImmediatePtr<Component> component;
        // Grows along the list (not stored): whatever leaves, a later pair
        // has a greater place, so a place finds its pair by binary search.
        UInt64 place = 0;
    };
    typedef FrontGapVector<ComponentPair> Container;

    // What a search over the components stops at: a class test, and a test
    // of the named-message key that components of a passing class hold. The
    // key test only spares work: a search may still stop at a component
    // whose key fails it, so the caller checks each component it is given.
    struct ComponentFilter
    {
        virtual ~ComponentFilter() = default;
        virtual bool MatchesClass(int classID) const = 0;
        virtual bool MayMatchKey(const void* key) const { return true; }
    };
    // The components of a class and the classes derived from it.
    struct DerivesFrom : ComponentFilter
    {
        explicit DerivesFrom(int classID) : classID(classID) {}
        bool MatchesClass(int candidate) const override { return Object::IsDerivedFromClassID(candidate, classID); }

        int classID;
    };

    GameObject(BaseAllocator* allocator, ObjectCreationMode mode);

    // ---- Component queries ----------------------------------------------------------------

    // The first component whose class is classID or derives from it; only that pair is resolved.
    Component* QueryComponent(int classID) const;
    // The component's own class is checked too: a pair whose stored class
    // lies (damaged data before its repair) never hands out a wrong type.
    template <class T>
    T* QueryComponent() const
    {
        return dynamic_pptr_cast<T>(QueryComponent(T::GetClassIDStatic()));
    }
    int CountDerivedComponents(int classID) const;
    // -1 when the component is not attached here.
    int GetComponentIndex(const Component* component) const;
    // Whether a pair holds the component; compares instance IDs, resolving nothing.
    bool ListsComponent(const Component& component) const;

    // Changes whenever the component list does (a component added, removed or
    // re-read): whoever keeps components found by a query asks them again
    // only when it differs from the one they were found under.
    UInt32 GetComponentListVersion() const { return m_ComponentListVersion; }
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    // Resolves the pair (it may load the component).
    Component* GetComponentPtrAtIndex(int index) const { return m_Component[index].component; }
    // Where a walk over the components goes on after a call for the
    // component at index that ran scripts: after that component wherever it
    // now is, or at its old place when it is gone, so no neighbour is skipped.
    size_t IndexAfterCall(int componentID, size_t index) const;
    // The first index at or after from whose class the filter takes, -1 for
    // none. A crowded game object answers from its component index, in
    // proportion to the kinds of component it holds, not their number.
    int FindComponentFrom(int from, const ComponentFilter& filter) const;
    // Components alike in class and key (a script's key is its method map,
    // so its script), with one of them and their number. A crowded game
    // object answers in proportion to the kinds it holds, not their number;
    // a few components (and those whose key is not known) come one by one.
    struct ComponentKind
    {
        int classID;
        Component* first;
        int count;
    };
    void GetComponentKinds(std::vector<ComponentKind>& kinds) const;
    // A component's key changed while it is attached (its script, say).
    void NamedMessageKeyChanged(Component& component, const void* previousKey);
    // From this many components on, a game object keeps a component index
    // (tests lower it to run every search through the index).
    static void SetIndexedComponentCount(int count);
    static int GetIndexedComponentCount();

    // ---- Component list ----------------------------------------------------------------------

    // Attaches a component that is attached nowhere and wakes it for this
    // game object's state. Requirement and duplicate checks are the caller's.
    void AddComponentInternal(Component* component);
    // Detaches without deactivating or destroying; the caller does those.
    void RemoveComponentAtIndex(int index);

    // ---- Activity -------------------------------------------------------------------------------

    // Wakes every component with kAwakeFromActivation, also those added
    // meanwhile. Both walks run scripts: they hold nothing across a call and
    // stop when a script destroyed this game object.
    void Activate();
    void Deactivate(DeactivateOperation operation);
    bool IsActive() const { return m_IsActive; }
    bool IsDestroying() const { return m_IsDestroying; }
    // First step of destroying: deactivates and tells every component.
    void WillDestroyGameObject();

    // ---- Layer and tag --------------------------------------------------------------------------

    // Layers outside 0..31 are refused with a logged error.
    void SetLayer(int layer);
    int GetLayer() const { return static_cast<int>(m_Layer); }
    // Moves an active object between the tagged and the untagged list.
    void SetTag(UInt32 tag);
    UInt32 GetTag() const { return m_Tag; }

    // ---- Interest bits --------------------------------------------------------------------------

    // The OR of the components' bits, recomputed first when stale; computed
    // on each call (not stored) until the mask is first computed.
    int GetSupportedMessages();
    // Marks the mask stale; recomputes it at once while active and not being destroyed.
    void SetSupportedMessagesDirty();
    // For a component that joined or woke for the first time: it can only
    // add interest bits, so a fresh mask grows without a walk when it can.
    void AddSupportedMessagesOf(Component& component, int classID);

    // ---- Messages ---------------------------------------------------------------------------------

    // To every component whose class handles the message, in list order. A
    // handler may add or remove components; the walk goes on by index.
    void SendMessageAny(const MessageIdentifier& message, MessageData& data);
    template <class T>
    void SendMessage(const MessageIdentifier& message, T value, int typeTag)
    {
        MessageData data(value, typeTag);
        SendMessageAny(message, data);
    }
    // Whether some component would act on the message.
    bool WillHandleMessage(const MessageIdentifier& message);

    // ---- Object slots ---------------------------------------------------------------------------

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void ClearTransientState() override;
    void SetHideFlags(int flags) override;

    ListNode<GameObject>& GetActiveGONode() { return m_ActiveGONode; }

protected:
    ~GameObject() override;

private:
    void UpdateActiveGONode();
    int ComputeSupportedMessages();
    bool RemovalMayShrinkSupportedMessages(ComponentPair& pair);
    void UpdateSupportedMessages();
    // Drops, in one pass, the entries dropWithMessage(entry, message) names, logging the first few messages.
    template <class DropWithMessage> void DropComponentEntries(DropWithMessage dropWithMessage);
    void RemoveUnloadableComponents();
    void RemoveForeignComponents();
    void RemoveRepeatedComponents();
    void CorrectComponentClassIDs();
    void RemoveSurplusTransforms();
    bool HasComponentOfClass(int classID) const;
    // The index of a crowded game object, built when first asked for; null
    // for one with few components (their walks are short).
    ComponentIndex* GetSearchIndex() const;
    // Every change to the list other than a join or a leave comes here:
    // the index goes and the places are numbered again when needed.
    void ComponentListRewritten();
    int PositionOfPlace(UInt64 place) const;
    // The component's index (its place first, then a lookup), -1 when not listed.
    int PositionOfComponent(const Component& component) const;
    static bool PairHolds(const ComponentPair& pair, const Component& component, int instanceID);
    // The key of a pair in the positions by entry: its object's address, or
    // its instance ID while not followed (the object is not touched).
    static uintptr_t EntryKey(const ImmediatePtr<Component>& entry);
    // The first position of each entry in the list as it stands, made when
    // first asked for after the list changed.
    const std::unordered_map<uintptr_t, int>& PositionsByEntry() const;
    int FindComponentFromIndex(const ComponentIndex& index, int from, const ComponentFilter& filter) const;

    Container m_Component;
    UInt32 m_ComponentListVersion = 0;
    UInt64 m_NextPlace = 0;
    mutable std::unique_ptr<ComponentIndex> m_ComponentIndex;
    mutable std::unique_ptr<std::unordered_map<uintptr_t, int>> m_PositionsByEntry;
    mutable UInt32 m_PositionsByEntryVersion = 0;
    UInt32 m_Layer;
    UInt16 m_Tag;
    bool m_IsActive;
    bool m_IsDestroying;
    int m_SupportedMessages; // -1 while stale, -2 until first computed
    std::string m_Name;
    ListNode<GameObject> m_ActiveGONode;
};

// ---- Inline ------------------------------------------------------------------------------------------

inline GameObject* Component::GetGameObject() const
{
    return m_GameObject;
}

inline bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject;
    return gameObject != nullptr && gameObject->IsActive();
}

inline UInt32 Component::GetLayerMask() const
{
    const int layer = m_GameObject != nullptr ? m_GameObject->GetLayer() : 0;
    return layer < 32 ? 1u << layer : 0u;
}

} // namespace Kestrom

using Kestrom::Component;
using Kestrom::GameObject;

// ---- Active lists -------------------------------------------------------------------------------

// Active game objects: tagged ones in m_TaggedNodes, the others in
// m_ActiveNodes; inactive ones in neither. The finders walk the tagged list first.
struct GameObjectManager
{
    ~GameObjectManager();

    List<GameObject> m_TaggedNodes;
    List<GameObject> m_ActiveNodes;
};

// Created at first use, kept until process exit.
GameObjectManager& GetGameObjectManager();

// ---- Message sending ------------------------------------------------------------------------------

// To one object, by its own class.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);

// Adds a component of the class together with the components it requires.
// The game-object utilities install it; a game object read without a
// Transform uses it to add one.
typedef Component* AddComponentFunction(GameObject& gameObject, int classID);
void SetAddComponentFunction(AddComponentFunction* function);
