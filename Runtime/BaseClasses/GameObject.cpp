#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/ComponentIndex.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/BaseClasses/RepairReport.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <unordered_set>

namespace
{

// The owner links between a game object and its components: hidden, followed
// when collecting dependencies, owned (0x20), and marked as owner references.
const TransferMetaFlags kOwnerLinkMetaFlags = kOwnerReferenceMask | kFollowReferenceMask | 0x20 | kHiddenMask;
const int kStaleSupportedMessages = -1;
// Made or read but never computed: its components have not been told any
// mask yet. A copied transform may ask before its game object wakes.
const int kSupportedMessagesNeverComputed = -2;

AddComponentFunction* s_AddComponentFunction = nullptr;

// Below this many components a walk over the list is as quick as the index.
int s_IndexedComponentCount = 32;

// The key a pair goes into the index under, without loading its component.
const void* IndexKeyOf(const GameObject::ComponentPair& pair)
{
    if (pair.component.IsTagged())
        return ComponentIndex::kUnknownKey;
    Component* component = pair.component;
    return component != nullptr ? component->GetNamedMessageKey() : nullptr;
}

// The messages a class handles, as a search filter.
struct HandlesMessage : GameObject::ComponentFilter
{
    HandlesMessage(const MessageHandler& handler, int messageID) : handler(handler), messageID(messageID) {}
    bool MatchesClass(int classID) const override { return handler.HasMessageCallback(classID, messageID); }

    const MessageHandler& handler;
    int messageID;
};

// An error about the game object whose member function logs it.
#define ErrorStringAboutThis(message)                                                                        \
    LogAssertMessageString((message), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID())

} // namespace

namespace Kestrom
{

// ---- Component ------------------------------------------------------------------------------

Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode)
{
}

Component::~Component()
{
    NotificationManager* notifications = GetNotificationManager();
    if (notifications != nullptr)
        notifications->PostNotification(kOnDestroyedComponent, this);
}

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_GameObject, "m_GameObject", kOwnerLinkMetaFlags);
}

IMPLEMENT_OBJECT_SERIALIZE(Component)

const char* Component::GetName() const
{
    GameObject* gameObject = m_GameObject;
    return gameObject != nullptr ? gameObject->GetName() : GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    GameObject* gameObject = m_GameObject;
    if (gameObject != nullptr)
        gameObject->SetName(name);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    if (gameObject == nullptr || gameObject->ListsComponent(*this))
        return;
    ErrorStringObject(FormatString("The %s component is not listed by its game object '%s'. Detaching it!",
                                   GetClassName().c_str(), gameObject->GetName()),
                      this);
    m_GameObject = nullptr;
}

void Component::ClearTransientState()
{
    Super::ClearTransientState();
    m_GameObject = nullptr;
}

void Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    GameObject* gameObject = m_GameObject;
    if (gameObject != nullptr)
        gameObject->SendMessageAny(message, data);
}

// ---- GameObject: construction and stored form ------------------------------------------------

GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode)
    : EditorExtension(allocator, mode), m_Layer(0), m_Tag(0), m_IsActive(false), m_IsDestroying(false),
      m_SupportedMessages(kSupportedMessagesNeverComputed), m_ActiveGONode(this)
{
}

GameObject::~GameObject()
{
    m_ActiveGONode.RemoveFromList();
}

template <class TransferFunction>
void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    transfer.Transfer(component, "second");
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Component.Stored(), "m_Component", kOwnerLinkMetaFlags);
    // Only a read or a remap changes the pairs; a write (which may run off
    // the main thread) leaves the index alone.
    if (transfer.IsReading() || transfer.IsRemapPPtrTransfer())
        ComponentListRewritten();
    else
        ++m_ComponentListVersion;
    TRANSFER(m_Layer);
    TRANSFER(m_Name);
    TRANSFER(m_Tag);
    transfer.TransferWithTypeName(m_IsActive, "m_IsActive", "UInt8", kHiddenMask);
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

void GameObject::Reset()
{
    Super::Reset();
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
}

void GameObject::ClearTransientState()
{
    Super::ClearTransientState();
    m_Component.clear();
    ComponentListRewritten();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (ComponentPair& pair : m_Component)
    {
        Component* component = pair.component;
        if (component != nullptr)
            component->SetHideFlags(flags);
    }
}

void GameObject::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetSupportedMessagesDirty();
    UpdateActiveGONode();
}

// ---- Component queries ------------------------------------------------------------------------

Component* GameObject::QueryComponent(int classID) const
{
    const int position = FindComponentFrom(0, DerivesFrom(classID));
    return position >= 0 ? m_Component[position].component.Resolve() : nullptr;
}

int GameObject::CountDerivedComponents(int classID) const
{
    int count = 0;
    if (const ComponentIndex* index = GetSearchIndex())
    {
        for (const ComponentIndex::Group& group : index->GetGroups())
        {
            if (Object::IsDerivedFromClassID(group.classID, classID))
                count += static_cast<int>(group.places.size());
        }
        return count;
    }
    for (const ComponentPair& pair : m_Component)
    {
        if (Object::IsDerivedFromClassID(pair.classID, classID))
            ++count;
    }
    return count;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    return component != nullptr ? PositionOfComponent(*component) : -1;
}

// The component's own place finds it at once. A component whose place is
// not its pair's (one read from a file before its list was numbered: its own
// repair may run before its game object's) is looked up by entry; a crowded
// list makes its lookup once for the list as it stands, so that a load of
// many components on one game object does not walk the list for each.
int GameObject::PositionOfComponent(const Component& component) const
{
    const int instanceID = component.GetInstanceID();
    const int position = PositionOfPlace(component.m_Place);
    if (position >= 0 && PairHolds(m_Component[position], component, instanceID))
        return position;
    if (m_Component.size() >= static_cast<size_t>(s_IndexedComponentCount))
    {
        const std::unordered_map<uintptr_t, int>& positions = PositionsByEntry();
        for (uintptr_t key : {reinterpret_cast<uintptr_t>(&component), (uintptr_t(UInt32(instanceID)) << 1) | 1})
        {
            std::unordered_map<uintptr_t, int>::const_iterator found = positions.find(key);
            if (found != positions.end() && PairHolds(m_Component[found->second], component, instanceID))
                return found->second;
        }
        return -1;
    }
    for (size_t index = 0; index < m_Component.size(); ++index)
    {
        if (PairHolds(m_Component[index], component, instanceID))
            return static_cast<int>(index);
    }
    return -1;
}

uintptr_t GameObject::EntryKey(const ImmediatePtr<Component>& entry)
{
    if (entry.IsTagged())
        return (uintptr_t(UInt32(entry.GetInstanceID())) << 1) | 1;
    return reinterpret_cast<uintptr_t>(entry.Resolve());
}

const std::unordered_map<uintptr_t, int>& GameObject::PositionsByEntry() const
{
    if (m_PositionsByEntry != nullptr && m_PositionsByEntryVersion == m_ComponentListVersion)
        return *m_PositionsByEntry;
    m_PositionsByEntry.reset(new std::unordered_map<uintptr_t, int>());
    m_PositionsByEntry->reserve(m_Component.size());
    for (size_t index = 0; index < m_Component.size(); ++index)
        m_PositionsByEntry->emplace(EntryKey(m_Component[index].component), static_cast<int>(index));
    m_PositionsByEntryVersion = m_ComponentListVersion;
    return *m_PositionsByEntry;
}

// Compared without touching the pair's component: while a game object is
// destroyed its pairs outlive their components for a moment.
bool GameObject::PairHolds(const ComponentPair& pair, const Component& component, int instanceID)
{
    if (pair.component.IsTagged())
        return pair.component.GetInstanceID() == instanceID;
    return pair.component.Resolve() == &component;
}

int GameObject::PositionOfPlace(UInt64 place) const
{
    Container::const_iterator found =
        std::lower_bound(m_Component.begin(), m_Component.end(), place,
                         [](const ComponentPair& pair, UInt64 wanted) { return pair.place < wanted; });
    if (found == m_Component.end() || found->place != place)
        return -1;
    return static_cast<int>(found - m_Component.begin());
}

int GameObject::FindComponentFrom(int from, const ComponentFilter& filter) const
{
    if (from < 0 || static_cast<size_t>(from) >= m_Component.size())
        return -1;
    if (const ComponentIndex* index = GetSearchIndex())
        return FindComponentFromIndex(*index, from, filter);
    for (size_t position = from; position < m_Component.size(); ++position)
    {
        if (filter.MatchesClass(m_Component[position].classID))
            return static_cast<int>(position);
    }
    return -1;
}

// The earliest place at or after the pair at from among the groups the
// filter takes.
int GameObject::FindComponentFromIndex(const ComponentIndex& index, int from, const ComponentFilter& filter) const
{
    const UInt64 fromPlace = m_Component[from].place;
    bool found = false;
    UInt64 first = 0;
    for (const ComponentIndex::Group& group : index.GetGroups())
    {
        if (!filter.MatchesClass(group.classID))
            continue;
        if (group.key != ComponentIndex::kUnknownKey && !filter.MayMatchKey(group.key))
            continue;
        std::vector<UInt64>::const_iterator place =
            std::lower_bound(group.places.begin(), group.places.end(), fromPlace);
        if (place != group.places.end() && (!found || *place < first))
        {
            first = *place;
            found = true;
        }
    }
    return found ? PositionOfPlace(first) : -1;
}

void GameObject::GetComponentKinds(std::vector<ComponentKind>& kinds) const
{
    kinds.clear();
    const ComponentIndex* index = GetSearchIndex();
    if (index == nullptr)
    {
        for (const ComponentPair& pair : m_Component)
            kinds.push_back(ComponentKind{pair.classID, pair.component, 1});
        return;
    }
    for (const ComponentIndex::Group& group : index->GetGroups())
    {
        // Scripts without a method map share the null key whatever their script.
        const bool alike = group.key != ComponentIndex::kUnknownKey &&
                           (group.key != nullptr || group.classID != ClassID(MonoBehaviour));
        if (alike && !group.places.empty())
        {
            const int position = PositionOfPlace(group.places.front());
            if (position >= 0)
                kinds.push_back(ComponentKind{group.classID, m_Component[position].component,
                                              static_cast<int>(group.places.size())});
            continue;
        }
        for (UInt64 place : group.places)
        {
            const int position = PositionOfPlace(place);
            if (position >= 0)
                kinds.push_back(ComponentKind{group.classID, m_Component[position].component, 1});
        }
    }
}

ComponentIndex* GameObject::GetSearchIndex() const
{
    if (m_ComponentIndex != nullptr || m_Component.size() < static_cast<size_t>(s_IndexedComponentCount))
        return m_ComponentIndex.get();
    m_ComponentIndex.reset(new ComponentIndex());
    for (const ComponentPair& pair : m_Component)
        m_ComponentIndex->Add(pair.classID, IndexKeyOf(pair), pair.place);
    return m_ComponentIndex.get();
}

void GameObject::SetIndexedComponentCount(int count)
{
    s_IndexedComponentCount = count;
}

int GameObject::GetIndexedComponentCount()
{
    return s_IndexedComponentCount;
}

// Pairs read from a file all have place 0; pairs only dropped keep theirs.
void GameObject::ComponentListRewritten()
{
    ++m_ComponentListVersion;
    m_ComponentIndex.reset();
    m_PositionsByEntry.reset();
    bool ascending = true;
    for (size_t index = 1; index < m_Component.size() && ascending; ++index)
        ascending = m_Component[index - 1].place < m_Component[index].place;
    if (!ascending)
    {
        UInt64 place = 0;
        for (ComponentPair& pair : m_Component)
            pair.place = place++;
    }
    m_NextPlace = m_Component.empty() ? 0 : m_Component.back().place + 1;
}

void GameObject::NamedMessageKeyChanged(Component& component, const void* previousKey)
{
    if (m_ComponentIndex == nullptr)
        return;
    const int position = PositionOfComponent(component);
    if (position < 0)
        return;
    const ComponentPair& pair = m_Component[position];
    if (!m_ComponentIndex->Remove(pair.classID, previousKey, pair.place) &&
        !m_ComponentIndex->Remove(pair.classID, ComponentIndex::kUnknownKey, pair.place))
    {
        m_ComponentIndex.reset(); // built again when next asked for
        return;
    }
    m_ComponentIndex->Add(pair.classID, component.GetNamedMessageKey(), pair.place);
}

bool GameObject::ListsComponent(const Component& component) const
{
    return PositionOfComponent(component) >= 0;
}

bool GameObject::HasComponentOfClass(int classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return true;
    }
    return false;
}

// ---- Component list ------------------------------------------------------------------------------

void GameObject::AddComponentInternal(Component* component)
{
    if (component == nullptr)
        return;
    ComponentPair pair;
    pair.classID = component->GetClassIDVirtual();
    pair.component = component;
    pair.place = m_NextPlace++;
    component->m_Place = pair.place;
    m_Component.push_back(pair);
    ++m_ComponentListVersion;
    if (m_ComponentIndex != nullptr)
        m_ComponentIndex->Add(pair.classID, component->GetNamedMessageKey(), pair.place);

    component->SetHideFlags(GetHideFlags());
    component->m_GameObject = this;
    const int selfID = GetInstanceID();
    const int componentID = component->GetInstanceID();
    component->AwakeFromLoad(m_IsActive ? kAwakeFromActivation : kAwakeFromCreate);
    // Waking runs scripts, which may destroy the component or this game object.
    if (Object::IDToPointer(selfID) != this)
        return;
    if (Object::IDToPointer(componentID) != component)
    {
        SetSupportedMessagesDirty();
        return;
    }
    SendMessage(kOnDidAddComponent, component, kMessageDataComponent);
    if (Object::IDToPointer(selfID) != this)
        return;
    if (Object::IDToPointer(componentID) == component)
        AddSupportedMessagesOf(*component, pair.classID);
    else
        SetSupportedMessagesDirty();
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (static_cast<size_t>(index) >= m_Component.size())
    {
        ErrorStringAboutThis(FormatString("Component index %d is out of range", index));
        return;
    }
    Component* component = m_Component[index].component;
    const bool maskMayShrink = RemovalMayShrinkSupportedMessages(m_Component[index]);
    if (m_ComponentIndex != nullptr)
    {
        const ComponentPair& pair = m_Component[index];
        if (!m_ComponentIndex->Remove(pair.classID, IndexKeyOf(pair), pair.place) &&
            !m_ComponentIndex->Remove(pair.classID, ComponentIndex::kUnknownKey, pair.place))
            m_ComponentIndex.reset();
    }
    m_Component.erase(m_Component.begin() + index);
    ++m_ComponentListVersion;
    if (component != nullptr)
        component->m_GameObject = nullptr;
    if (maskMayShrink)
        SetSupportedMessagesDirty();
}

// A component that joins can only add bits: its own, and the transform's
// when it handles the transform-changed message, which the transform's bit
// follows. Without that handler its own bits are the whole change, so a
// fresh mask grows without a walk over every component.
void GameObject::AddSupportedMessagesOf(Component& component, int classID)
{
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = kOnTransformChanged.messageID;
    if (m_SupportedMessages < 0 || m_IsDestroying || !m_IsActive ||
        (handler.HasMessageCallback(classID, messageID) && handler.WillHandleMessage(&component, classID, messageID)))
    {
        SetSupportedMessagesDirty();
        return;
    }
    const int grown = m_SupportedMessages | component.GetSupportedMessages();
    if (grown == m_SupportedMessages)
        return;
    m_SupportedMessages = grown;
    for (size_t index = 0; index < m_Component.size(); ++index)
    {
        Component* each = m_Component[index].component;
        if (each != nullptr)
            each->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

// A component that brings no interest bit of its own and does not handle the
// transform-changed message (which decides the transform's bit) leaves a
// fresh mask as it is: an object holding thousands of script components
// loses each without a walk over all the others.
bool GameObject::RemovalMayShrinkSupportedMessages(ComponentPair& pair)
{
    if (m_SupportedMessages < 0 || pair.component == nullptr)
        return true;
    if (pair.component->GetSupportedMessages() != 0)
        return true;
    const MessageHandler& handler = GetMessageHandler();
    const int messageID = kOnTransformChanged.messageID;
    return handler.HasMessageCallback(pair.classID, messageID) &&
           handler.WillHandleMessage(pair.component, pair.classID, messageID);
}

// ---- Activity ---------------------------------------------------------------------------------------

void GameObject::Activate()
{
    if (m_IsActive)
        return;
    if (IsPrefabParent())
    {
        ErrorStringAboutThis(FormatString("Prefab GameObject's can not be made active! (%s)", GetName()));
        return;
    }
    m_IsActive = true;
    // The count is read again every step: components added while waking are woken too.
    const int selfID = GetInstanceID();
    for (size_t index = 0; index < m_Component.size();)
    {
        Component* component = m_Component[index].component;
        if (component == nullptr)
        {
            ++index;
            continue;
        }
        const int componentID = component->GetInstanceID();
        component->m_GameObject = this;
        component->AwakeFromLoad(kAwakeFromActivation);
        // Waking runs scripts: one may have destroyed this game object.
        if (Object::IDToPointer(selfID) != this)
            return;
        index = IndexAfterCall(componentID, index);
    }
    UpdateActiveGONode();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!m_IsActive)
        return;
    m_IsActive = false;
    const int selfID = GetInstanceID();
    for (size_t index = 0; index < m_Component.size();)
    {
        Component* component = m_Component[index].component;
        if (component == nullptr)
        {
            ++index;
            continue;
        }
        const int componentID = component->GetInstanceID();
        component->Deactivate(operation);
        // OnDisable may have destroyed this game object; its destructor unlinks the node.
        if (Object::IDToPointer(selfID) != this)
            return;
        index = IndexAfterCall(componentID, index);
    }
    m_ActiveGONode.RemoveFromList();
}

// A script run for the component at index may have destroyed it, or
// components before it.
size_t GameObject::IndexAfterCall(int componentID, size_t index) const
{
    if (index < m_Component.size() && m_Component[index].component.GetInstanceID() == componentID)
        return index + 1;
    // Found in memory only: a component that is gone has no place here.
    Component* component = dynamic_pptr_cast<Component>(Object::IDToPointer(componentID));
    const int position = component != nullptr ? PositionOfComponent(*component) : -1;
    return position >= 0 ? static_cast<size_t>(position) + 1 : index;
}

void GameObject::WillDestroyGameObject()
{
    m_IsDestroying = true;
    Deactivate(kWillDestroyGameObjectDeactivate);
    size_t count = m_Component.size();
    for (size_t index = 0; index < count && index < m_Component.size(); ++index)
    {
        Component* component = m_Component[index].component;
        if (component != nullptr)
            component->WillDestroyComponent();
    }
}

void GameObject::UpdateActiveGONode()
{
    m_ActiveGONode.RemoveFromList();
    if (!m_IsActive)
        return;
    GameObjectManager& manager = GetGameObjectManager();
    if (m_Tag != 0)
        manager.m_TaggedNodes.push_back(m_ActiveGONode);
    else
        manager.m_ActiveNodes.push_back(m_ActiveGONode);
}

// ---- Layer and tag ----------------------------------------------------------------------------------

void GameObject::SetLayer(int layer)
{
    if (static_cast<unsigned>(layer) >= static_cast<unsigned>(kNumLayers))
    {
        ErrorStringAboutThis(
            "A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = static_cast<UInt32>(layer);
    MessageData empty;
    SendMessageAny(kOnLayersChanged, empty);
}

void GameObject::SetTag(UInt32 tag)
{
    m_Tag = static_cast<UInt16>(tag);
    UpdateActiveGONode();
    MessageData empty;
    SendMessageAny(kOnLayersChanged, empty);
}

// ---- Interest bits ------------------------------------------------------------------------------------

int GameObject::GetSupportedMessages()
{
    // Answered from the components but not stored: the first computation
    // that is stored also tells the components, as for a new game object.
    if (m_SupportedMessages == kSupportedMessagesNeverComputed)
        return ComputeSupportedMessages();
    if (m_SupportedMessages == kStaleSupportedMessages)
        UpdateSupportedMessages();
    return m_SupportedMessages;
}

int GameObject::ComputeSupportedMessages()
{
    int supported = 0;
    for (ComponentPair& pair : m_Component)
    {
        Component* component = pair.component;
        if (component != nullptr)
            supported |= component->GetSupportedMessages();
    }
    return supported;
}

void GameObject::UpdateSupportedMessages()
{
    m_SupportedMessages = ComputeSupportedMessages();
}

void GameObject::SetSupportedMessagesDirty()
{
    // A never computed mask counts as empty: only real interests are told.
    int previous = m_SupportedMessages == kSupportedMessagesNeverComputed ? 0 : m_SupportedMessages;
    m_SupportedMessages = kStaleSupportedMessages;
    if (m_IsDestroying || !m_IsActive)
        return;
    UpdateSupportedMessages();
    if (m_SupportedMessages == previous)
        return;
    for (size_t index = 0; index < m_Component.size(); ++index)
    {
        Component* component = m_Component[index].component;
        if (component != nullptr)
            component->SupportedMessagesDidChange(m_SupportedMessages);
    }
}

// ---- Repair after loading ------------------------------------------------------------------------------

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    m_ComponentIndex.reset(); // the repairs below edit the list in place
    RemoveUnloadableComponents();
    RemoveForeignComponents();
    RemoveRepeatedComponents();
    CorrectComponentClassIDs();
    RemoveSurplusTransforms();
    ComponentListRewritten(); // the repairs above may have changed the list
    // Every pair is loaded and belongs here by now: each component learns its place.
    for (ComponentPair& pair : m_Component)
        pair.component->m_Place = pair.place;
    if (!HasComponentOfClass(ClassID(Transform)))
    {
        ErrorStringAboutThis("Transform component could not be found on game object. Adding one!");
        if (s_AddComponentFunction != nullptr)
            s_AddComponentFunction(*this, ClassID(Transform));
    }
    SetSupportedMessagesDirty();
}

// Every repair drops its entries in one pass, whatever their number: a file
// may list a million bad entries, and erasing them one by one would move the
// rest of the list each time.
template <class DropWithMessage>
void GameObject::DropComponentEntries(DropWithMessage dropWithMessage)
{
    RepairFaultCount faults;
    size_t kept = 0;
    for (size_t index = 0; index < m_Component.size(); ++index)
    {
        std::string message;
        if (!dropWithMessage(m_Component[index], message))
        {
            if (kept != index)
                m_Component[kept] = m_Component[index];
            ++kept;
            continue;
        }
        if (faults.CountAndDescribe())
            ErrorStringAboutThis(message);
    }
    m_Component.resize(kept);
    if (faults.Undescribed() > 0)
        ErrorStringAboutThis(FormatString("%d more component entries were removed for the same kinds of fault.",
                                          faults.Undescribed()));
}

// Tested without resolving: a component that is neither in memory nor in its
// file must not start a load.
void GameObject::RemoveUnloadableComponents()
{
    DropComponentEntries(
        [](const ComponentPair& pair, std::string& message)
        {
            if (Object::IsObjectAvailable(pair.component.GetInstanceID()))
                return false;
            message = FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                   Object::ClassIDToString(pair.classID).c_str());
            return true;
        });
}

void GameObject::RemoveForeignComponents()
{
    // Resolving may load components; all are loaded before any is checked.
    for (ComponentPair& pair : m_Component)
        pair.component.Resolve();

    DropComponentEntries(
        [this](const ComponentPair& pair, std::string& message)
        {
            Component* component = pair.component;
            if (component == nullptr)
            {
                message = "Failed to load component (" + Object::ClassIDToString(pair.classID) + ")! Removing it!";
                return true;
            }
            if (component->GetGameObject() == this)
                return false;
            message = "Failed to load component (" + component->GetClassName() + ")! Removing it!";
            // Hidden and not saved: a component that claims another game object is kept out of everything.
            component->SetHideFlags(kEngineObjectHideFlags);
            return true;
        });
}

// A component listed twice would be woken, copied and destroyed twice.
void GameObject::RemoveRepeatedComponents()
{
    std::unordered_set<int> listed;
    listed.reserve(m_Component.size());
    DropComponentEntries(
        [&listed](const ComponentPair& pair, std::string& message)
        {
            if (listed.insert(pair.component.GetInstanceID()).second)
                return false;
            message = FormatString("Component %s is listed more than once. Removing the repeat!",
                                   Object::ClassIDToString(pair.classID).c_str());
            return true;
        });
}

// Queries trust the stored class ID: one that is not the component's own
// class would hand a component out as a class it is not.
void GameObject::CorrectComponentClassIDs()
{
    for (ComponentPair& pair : m_Component)
    {
        int actualClassID = pair.component->GetClassIDVirtual();
        if (pair.classID == actualClassID)
            continue;
        ErrorStringAboutThis(FormatString("Component %s is listed as %s. Correcting it!",
                                          Object::ClassIDToString(actualClassID).c_str(),
                                          Object::ClassIDToString(pair.classID).c_str()));
        pair.classID = actualClassID;
    }
}

// The hierarchy walks take a game object's first Transform for its place: a
// second one, made the first one's child, would lead a walk back to the same
// game object without end.
void GameObject::RemoveSurplusTransforms()
{
    bool hasTransform = false;
    DropComponentEntries(
        [this, &hasTransform](const ComponentPair& pair, std::string& message)
        {
            if (!Object::IsDerivedFromClassID(pair.classID, ClassID(Transform)))
                return false;
            if (!hasTransform)
            {
                hasTransform = true;
                return false;
            }
            message = "A game object can only have one Transform. Removing the extra one!";
            Component* surplus = pair.component;
            if (surplus->m_GameObject.Resolve() == this)
                surplus->m_GameObject = nullptr;
            return true;
        });
}

// ---- Messages
// ----------------------------------------------------------------------------------------------

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    int messageID = message.messageID;
    Assert(messageID >= 0);
    const MessageHandler& handler = GetMessageHandler();
    const HandlesMessage handles(handler, messageID);
    const int selfID = GetInstanceID();
    // Index and count are read every step: handlers may add or remove components.
    for (int index = FindComponentFrom(0, handles); index >= 0; index = FindComponentFrom(index + 1, handles))
    {
        int classID = m_Component[index].classID;
        Component* component = m_Component[index].component;
        if (component == nullptr)
            continue;
        handler.HandleMessage(component, classID, messageID, data);
        // A handler may destroy this game object, components and all, at once.
        if (Object::IDToPointer(selfID) != this)
            return;
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message)
{
    int messageID = message.messageID;
    const MessageHandler& handler = GetMessageHandler();
    const HandlesMessage handles(handler, messageID);
    for (int index = FindComponentFrom(0, handles); index >= 0; index = FindComponentFrom(index + 1, handles))
    {
        const ComponentPair& pair = m_Component[index];
        if (handler.WillHandleMessage(pair.component, pair.classID, messageID))
            return true;
    }
    return false;
}

} // namespace Kestrom

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    int classID = object.GetClassIDVirtual();
    const MessageHandler& handler = GetMessageHandler();
    if (handler.HasMessageCallback(classID, message.messageID))
        handler.HandleMessage(&object, classID, message.messageID, data);
}

void SetAddComponentFunction(AddComponentFunction* function)
{
    s_AddComponentFunction = function;
}

// ---- Active lists
// ------------------------------------------------------------------------------------------

GameObjectManager::~GameObjectManager()
{
    m_TaggedNodes.clear();
    m_ActiveNodes.clear();
}

GameObjectManager& GetGameObjectManager()
{
    static GameObjectManager s_Manager;
    return s_Manager;
}
