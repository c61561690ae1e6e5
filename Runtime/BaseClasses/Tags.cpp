/*
 * Keeps the process-wide tables that translate tags and layers between numbers and names, and
 * serializes them through the tag manager. A reset empties the tables and registers the builtin
 * entries; reading stored data resets first and then adds the user entries. Registering goes
 * through emplace, so the first entry for a key stands and a later non-empty duplicate name is
 * logged.
 */
#include "Runtime/BaseClasses/Tags.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>
#include <vector>

namespace
{

std::map<std::string, UInt32> s_StringToTag;
std::map<UInt32, std::string> s_TagToString;
std::map<std::string, UInt32> s_StringToLayer;
std::string s_LayerNames[kNumLayers];

// Meta flags of the stored fields: the settings bit (0x800), and the builtin
// layers are in addition not editable.
const TransferMetaFlags kTagManagerFieldMetaFlags = 0x800;
const TransferMetaFlags kBuiltinLayerMetaFlags = kTagManagerFieldMetaFlags | kNotEditableMask;

const std::string& EmptyName()
{
    // Static, so the lookups can return a reference to it that outlives the call.
    static const std::string s_Empty;
    return s_Empty;
}

// Duplicates are reported as log entries about the tag manager, when there is one.
void LogDuplicate(const std::string& message)
{
    Object* tagManager = GetManagerPtrFromContext(ManagerContext::kTagManager);
    LogAssertMessageString(message, 0, __FILE__, __LINE__, kLogInfo,
                           tagManager != nullptr ? tagManager->GetInstanceID() : 0);
}

std::vector<std::string> CollectUserTagNames()
{
    std::vector<std::string> names;
    // Only names are stored, not tag numbers: a name's position in the list becomes its offset
    // from kFirstUserTag on reading. A gap in the numbers would therefore shift the later tags
    // down.
    std::map<UInt32, std::string>::const_iterator it = s_TagToString.lower_bound(kFirstUserTag);
    for (; it != s_TagToString.end() && it->first <= kLastUserTag; ++it)
        names.push_back(it->second);
    // The list always ends with one empty name.
    if (names.empty() || !names.back().empty())
        names.push_back(std::string());
    return names;
}

// The builtin layer names that were read are ignored: the builtin names stand.
void ApplyReadTagsAndLayers(const std::vector<std::string>& tags, const std::string (&layerNames)[kNumLayers])
{
    // Must come first, since it clears the tables. The names passed in are the caller's copies, so
    // clearing doesn't lose them.
    RegisterDefaultTagsAndLayerMasks();
    for (size_t index = 0; index < tags.size(); ++index)
        RegisterTag(static_cast<UInt32>(kFirstUserTag + index), tags[index]);
    for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        RegisterLayer(layer, layerNames[layer]);
}

} // namespace

// ---- The tables ---------------------------------------------------------------------------

void RegisterDefaultTagsAndLayerMasks()
{
    s_StringToTag.clear();
    s_TagToString.clear();
    s_StringToLayer.clear();
    for (std::string& name : s_LayerNames)
        name.clear();

    RegisterTag(kUntagged, "Untagged");
    RegisterTag(kRespawnTag, "Respawn");
    RegisterTag(kFinishTag, "Finish");
    RegisterTag(kEditorOnlyTag, "EditorOnly");
    RegisterTag(kMainCameraTag, "MainCamera");
    RegisterTag(kGameControllerTag, "GameController");
    RegisterTag(kPlayerTag, "Player");

    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

void RegisterTag(UInt32 tag, const std::string& name)
{
    // The two directions are filled independently. If tags 5 and 6 were both registered as "A",
    // StringToTag("A") would give 5, while TagToString would give "A" for both. Empty names may
    // repeat without a log entry.
    if (!s_StringToTag.emplace(name, tag).second && !name.empty())
        LogDuplicate("Default GameObject Tag: " + name + " already registered");
    if (!s_TagToString.emplace(tag, name).second)
        LogDuplicate("Default GameObject Tag for name: " + name + " already registered");
}

void RegisterLayer(UInt32 index, const std::string& name)
{
    // The index is unsigned, so a negative layer such as -1 arrives as 4294967295 and is rejected
    // here too.
    if (index >= static_cast<UInt32>(kNumLayers))
    {
        ErrorString(FormatString("Layer %u is out of range; layers are 0 to 31", index));
        return;
    }
    if (!s_StringToLayer.emplace(name, index).second && !name.empty())
        LogDuplicate("Default GameObject BitMask: " + name + " already registered");
    if (!s_LayerNames[index].empty())
    {
        LogDuplicate("Default GameObject BitMask for name: " + name + " already registered");
        return;
    }
    s_LayerNames[index] = name;
}

int StringToTag(const std::string& name)
{
    std::map<std::string, UInt32>::const_iterator found = s_StringToTag.find(name);
    // -1 means no such tag; callers must test for it before converting the result to an unsigned
    // tag.
    return found != s_StringToTag.end() ? static_cast<int>(found->second) : -1;
}

const std::string& TagToString(UInt32 tag)
{
    std::map<UInt32, std::string>::const_iterator found = s_TagToString.find(tag);
    // Both branches are lvalues, so no temporary is made. A reference into the table is valid only
    // until the next reset clears it.
    return found != s_TagToString.end() ? found->second : EmptyName();
}

const std::string& LayerToString(UInt32 index)
{
    return index < static_cast<UInt32>(kNumLayers) ? s_LayerNames[index] : EmptyName();
}

int StringToLayer(const std::string& name)
{
    // Unnamed user layers are registered under the empty name, so without this test an empty query
    // would find the first of them.
    if (name.empty())
        return -1;
    std::map<std::string, UInt32>::const_iterator found = s_StringToLayer.find(name);
    return found != s_StringToLayer.end() ? static_cast<int>(found->second) : -1;
}

// Halves the search range at each step until four bits are left for the table. For 0x500, the
// 0xFF00 test adds 8 and leaves 5, whose entry is 2, giving bit 10. Zero passes every test and
// gives -1.
int HighestBit(UInt32 value)
{
    static const int kLowNibbleHighestBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    int result = 0;
    if (value & 0xFFFF0000u)
    {
        result += 16;
        value >>= 16;
    }
    if (value & 0xFF00u)
    {
        result += 8;
        value >>= 8;
    }
    if (value & 0xF0u)
    {
        result += 4;
        value >>= 4;
    }
    return result + kLowNibbleHighestBit[value];
}

// ---- The tag manager --------------------------------------------------------------------------

TagManager::TagManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode)
{
}

// The fields live in the process-wide tables: writing collects them, reading
// replaces them once every field has been read.
template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    // All fields go through local copies, so the shared tables stay unchanged until the last field
    // has been transferred.
    Super::Transfer(transfer);
    std::vector<std::string> tags;
    if (!transfer.IsReading())
        tags = CollectUserTagNames();
    // Each field starts as the current name, so a field missing from the data keeps it.
    std::string layerNames[kNumLayers];
    for (int layer = 0; layer < kNumLayers; ++layer)
        layerNames[layer] = s_LayerNames[layer];

    transfer.Transfer(tags, "tags", kTagManagerFieldMetaFlags);
    transfer.Align();
    // The layer number is part of the field name ("Builtin Layer 0"), so moving kFirstUserLayer
    // would rename stored fields.
    for (int layer = 0; layer < kFirstUserLayer; ++layer)
        transfer.Transfer(layerNames[layer], FormatString("Builtin Layer %d", layer).c_str(),
                          kBuiltinLayerMetaFlags);
    for (int layer = kFirstUserLayer; layer < kNumLayers; ++layer)
        transfer.Transfer(layerNames[layer], FormatString("User Layer %d", layer).c_str(),
                          kTagManagerFieldMetaFlags);

    if (transfer.IsReading())
        ApplyReadTagsAndLayers(tags, layerNames);
}

IMPLEMENT_OBJECT_SERIALIZE(TagManager)
