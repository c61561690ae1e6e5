/*
 * Streams the build's level list and switches, then derives from them what level loading asks for.
 * Transfer fills the stored fields, and AwakeFromLoad must run after it to build the file names
 * and the numeric version. Lookups by index then read those lists, and a lookup by name compares
 * display names computed on the spot.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{

const char kDefaultVersion[] = "1.6.0";

bool IsLevelIndex(int index, size_t count)
{
    // The sign is tested before the cast, which would turn a negative index into a huge unsigned
    // one.
    return index >= 0 && static_cast<size_t>(index) < count;
}

} // namespace

BuildSettings::BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), enableDynamicBatching(true), isDebugBuild(true), m_Version(kDefaultVersion),
      m_IntVersion(static_cast<SInt32>(ParseNumericVersion(kDefaultVersion))), m_UnusedFlags()
{
}

BuildSettings::~BuildSettings() = default;

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(levels);
    static const char* const kReservedFlagNames[6] = {"m_ReservedFlag0", "m_ReservedFlag1", "m_ReservedFlag2",
                                                      "m_ReservedFlag3", "m_ReservedFlag4", "m_ReservedFlag5"};
    // The six flags are streamed only to keep the later fields at their places in the data.
    for (int flag = 0; flag < 6; ++flag)
        transfer.Transfer(m_UnusedFlags[flag], kReservedFlagNames[flag]);
    TRANSFER(enableDynamicBatching);
    TRANSFER(isDebugBuild);
    transfer.Align();
    TRANSFER(m_Version);
    transfer.Transfer(m_UnusedText, "m_ReservedText");
}

IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

void BuildSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A build always has one level: with none listed it is the unnamed "mainData".
    if (levels.empty())
        levels.push_back(std::string());
    // Rebuilt from scratch on each call, so a second awake leaves no stale names. Three levels
    // give "mainData", "level0" and "level1".
    m_LevelFileNames.assign(levels.size(), std::string());
    m_LevelFileNames[0] = "mainData";
    for (size_t index = 1; index < levels.size(); ++index)
        m_LevelFileNames[index] = FormatString("level%d", static_cast<int>(index) - 1);
    // The loaded text may differ from the constructor's default, so the number is derived again.
    m_IntVersion = static_cast<SInt32>(ParseNumericVersion(m_Version));
}

std::string BuildSettings::GetLevelPathName(int index) const
{
    // Checked against the derived list, which is empty until AwakeFromLoad has run.
    return IsLevelIndex(index, m_LevelFileNames.size()) ? m_LevelFileNames[index] : std::string();
}

std::string BuildSettings::GetLevelName(int index) const
{
    if (!IsLevelIndex(index, levels.size()))
        return std::string();
    return DeletePathNameExtension(GetLastPathNameComponent(levels[index]));
}

int BuildSettings::GetLevelIndex(const std::string& name) const
{
    for (int index = 0; index < GetLevelCount(); ++index)
    {
        // Compares display names, so a folder or extension in the argument prevents a match. Of
        // two levels with the same file name in different folders, only the first can be found.
        if (StrICmp(GetLevelName(index).c_str(), name.c_str()) == 0)
            return index;
    }
    return -1;
}

BuildSettings& GetBuildSettings()
{
    // Dereferences without a check: callers that may run before the settings are loaded use
    // GetBuildSettingsPtr instead.
    return *GetBuildSettingsPtr();
}

BuildSettings* GetBuildSettingsPtr()
{
    return static_cast<BuildSettings*>(GetManagerPtrFromContext(ManagerContext::kBuildSettings));
}
