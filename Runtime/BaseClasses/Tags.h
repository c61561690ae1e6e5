#pragma once
// Tags and layers. A game object stores its tag as a number and its layer as
// an index; the process-wide tables here hold the names behind both: the
// builtin tags and layers every project has, and the project's own tags
// (numbered from 20000) and user layers (8 to 31) read from the tag
// manager's settings. Main thread only; the tables must not be read while
// the tag manager is being read.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>

enum BuiltinTag
{
    kUntagged = 0,
    kRespawnTag = 1,
    kFinishTag = 2,
    kEditorOnlyTag = 3,
    kMainCameraTag = 5,
    kPlayerTag = 6,
    kGameControllerTag = 7,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
};

enum
{
    kNumLayers = 32,
    kFirstUserLayer = 8,
};

// Its stored form is the project's tags and the 32 layer names; reading it
// replaces the tables.
class TagManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    TagManager(BaseAllocator* allocator, ObjectCreationMode mode);
};

// Empties the tables and enters the builtin tags and layers.
void RegisterDefaultTagsAndLayerMasks();
// A name or number registered before keeps its first entry (logged).
void RegisterTag(UInt32 tag, const std::string& name);
void RegisterLayer(UInt32 index, const std::string& name);

// -1 when the name is not registered.
int StringToTag(const std::string& name);
// The empty string when the number is not registered.
const std::string& TagToString(UInt32 tag);
// The empty string for an unnamed layer or an index outside 0..31.
const std::string& LayerToString(UInt32 index);
// -1 for the empty name or a name no layer has.
int StringToLayer(const std::string& name);

// The index of the highest set bit (0 to 31), -1 for 0.
int HighestBit(UInt32 value);
