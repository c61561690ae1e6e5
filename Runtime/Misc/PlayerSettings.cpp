#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

template <class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.Align();
}

PlayerSettings::PlayerSettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), AndroidProfiler(false), defaultScreenOrientation(0), targetDevice(2),
      targetPlatform(1), targetResolution(0), defaultScreenWidth(1024), defaultScreenHeight(768),
      defaultScreenWidthWeb(600), defaultScreenHeightWeb(450), displayResolutionDialog(1), m_RenderingPath(1),
      allowedAutorotateToPortrait(true), allowedAutorotateToPortraitUpsideDown(true),
      allowedAutorotateToLandscapeRight(true), allowedAutorotateToLandscapeLeft(true), useOSAutorotation(true),
      use32BitDisplayBuffer(false), defaultIsFullScreen(false), useAlphaInDashboard(false), runInBackground(false),
      captureSingleScreen(false), overrideIPodMusic(false), usePlayerLog(true), xboxSkinOnGPU(true),
      m_UnusedFlag(false)
{
}

PlayerSettings::~PlayerSettings() = default;

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    TRANSFER(AndroidProfiler);
    transfer.Align();
    TRANSFER(defaultScreenOrientation);
    TRANSFER(targetDevice);
    TRANSFER(targetPlatform);
    TRANSFER(targetResolution);
    transfer.Align();
    TRANSFER(companyName);
    TRANSFER(productName);
    transfer.Transfer(m_UnusedText, "m_ReservedText");
    TRANSFER(defaultScreenWidth);
    TRANSFER(defaultScreenHeight);
    TRANSFER(defaultScreenWidthWeb);
    TRANSFER(defaultScreenHeightWeb);
    TRANSFER(m_RenderingPath);
    TRANSFER(displayResolutionDialog);
    TRANSFER(allowedAutorotateToPortrait);
    TRANSFER(allowedAutorotateToPortraitUpsideDown);
    TRANSFER(allowedAutorotateToLandscapeRight);
    TRANSFER(allowedAutorotateToLandscapeLeft);
    TRANSFER(useOSAutorotation);
    TRANSFER(use32BitDisplayBuffer);
    transfer.Align();
    TRANSFER(defaultIsFullScreen);
    TRANSFER(useAlphaInDashboard);
    TRANSFER(runInBackground);
    TRANSFER(captureSingleScreen);
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    TRANSFER(usePlayerLog);
    transfer.Transfer(m_UnusedFlag, "m_ReservedFlag");
    TRANSFER(xboxSkinOnGPU);
    transfer.Align();
    TRANSFER(m_SupportedAspectRatios);
}

IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp<SInt32>(m_RenderingPath, 0, 2);
}

bool PlayerSettings::GetAutorotationAllowed(int orientation) const
{
    switch (orientation)
    {
        case 0: return allowedAutorotateToPortrait;
        case 1: return allowedAutorotateToPortraitUpsideDown;
        case 2: return allowedAutorotateToLandscapeRight;
        case 3: return allowedAutorotateToLandscapeLeft;
        default:
            ErrorString("orientation out of range");
            return false;
    }
}

PlayerSettings& GetPlayerSettings()
{
    return *GetPlayerSettingsPtr();
}

PlayerSettings* GetPlayerSettingsPtr()
{
    return static_cast<PlayerSettings*>(GetManagerPtrFromContext(ManagerContext::kPlayerSettings));
}
