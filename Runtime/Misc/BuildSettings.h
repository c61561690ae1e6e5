#pragma once
// BuildSettings: the global manager that records what the build holds: its
// levels in build order, the engine version the data was built with and two
// switches. Level loading asks it for a level's file, its index by name and
// its display name. Manager-context index 11, object 12 of "mainData".

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeTypes.h"

#include <string>
#include <vector>

class BuildSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(BuildSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    BuildSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Computes the level file names and the numeric version.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // "mainData" for 0, "level<n-1>" for n; empty when out of range.
    std::string GetLevelPathName(int index) const;
    // The last path component of the entry without its extension; empty when out of range.
    std::string GetLevelName(int index) const;
    // The first level whose name matches ignoring case; -1 when none.
    int GetLevelIndex(const std::string& name) const;
    int GetLevelCount() const { return static_cast<int>(levels.size()); }

    // The build's levels, each its asset path in the project.
    std::vector<std::string> levels;
    bool enableDynamicBatching;
    bool isDebugBuild;
    std::string m_Version;
    // ParseNumericVersion of m_Version: later versions compare greater.
    SInt32 m_IntVersion;

protected:
    ~BuildSettings() override;

private:
    std::vector<std::string> m_LevelFileNames;
    // Streamed and kept, not used by this player.
    bool m_UnusedFlags[6];
    std::string m_UnusedText;
};

BuildSettings& GetBuildSettings();
// Null before the settings are loaded.
BuildSettings* GetBuildSettingsPtr();
