#pragma once
// PlayerSettings: the application's identity and its screen, orientation and
// background behaviour. The shell reads it while it makes the window; the
// player reads runInBackground. Manager-context index 0, object 1 of
// "mainData". Its arrival in the manager context also opens the console.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <string>

// One switch per screen aspect ratio the application supports.
struct AspectRatios
{
    DECLARE_SERIALIZE(AspectRatios)

    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;
    bool others = true;
};

class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // Keeps m_RenderingPath within 0..2.
    void CheckConsistency() override;

    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape
    // left; any other value logs "orientation out of range" and gives false.
    bool GetAutorotationAllowed(int orientation) const;

    std::string companyName;
    std::string productName;
    bool AndroidProfiler;
    SInt32 defaultScreenOrientation;
    SInt32 targetDevice;
    SInt32 targetPlatform;
    SInt32 targetResolution;
    SInt32 defaultScreenWidth;
    SInt32 defaultScreenHeight;
    SInt32 defaultScreenWidthWeb;
    SInt32 defaultScreenHeightWeb;
    SInt32 displayResolutionDialog;
    AspectRatios m_SupportedAspectRatios;
    SInt32 m_RenderingPath;
    bool allowedAutorotateToPortrait;
    bool allowedAutorotateToPortraitUpsideDown;
    bool allowedAutorotateToLandscapeRight;
    bool allowedAutorotateToLandscapeLeft;
    bool useOSAutorotation;
    bool use32BitDisplayBuffer;
    bool defaultIsFullScreen;
    bool useAlphaInDashboard;
    bool runInBackground;
    bool captureSingleScreen;
    bool overrideIPodMusic;  // stored as "Override IPod Music"
    bool usePlayerLog;
    bool xboxSkinOnGPU;
    // Not stored: what the managed absoluteURL and srcValue return.
    std::string absoluteURL;
    std::string srcValue;

protected:
    ~PlayerSettings() override;

private:
    // Streamed and kept, not used by this player.
    std::string m_UnusedText;
    bool m_UnusedFlag;
};

PlayerSettings& GetPlayerSettings();
// Null before the settings are loaded.
PlayerSettings* GetPlayerSettingsPtr();
