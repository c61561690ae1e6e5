/*
 * Keeps the six quality levels and the index of the current one, and carries the chosen level to
 * the renderer. Reset fills everything from the default table, Transfer reads or writes it,
 * CheckConsistency forces the numbers into range, and AwakeFromLoad settles the index and calls
 * ApplySettings. GetCurrent indexes the level array without a check, so CheckConsistency,
 * AwakeFromLoad and SetCurrentIndex all clamp the index. Changing the index does not by itself
 * reach the renderer; ApplySettings has to follow.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Misc/PlayerSeams.h"

#include <algorithm>
#include <iterator>

const char kGraphicsQualityPreferenceKey[] = "KestromGraphicsQuality";

namespace
{

const TransferMetaFlags kQualityFieldFlags = 0x800;
const TransferMetaFlags kSoftVegetationFlags = 0x801;

// These strings are also the serialized field names of the levels in QualitySettings::Transfer, so
// changing one changes the stored layout and not just a label.
const char* const kLevelNames[QualitySettings::kLevelCount] = {"Fastest", "Fast",      "Simple",
                                                               "Good",    "Beautiful", "Fantastic"};

// In field order: pixel lights, shadows, shadow resolution, projection,
// cascades, distance, blend weights, texture quality, anisotropic textures,
// anti-aliasing, vSyncCount, soft particles, soft vegetation.
const QualitySetting kDefaultLevels[QualitySettings::kLevelCount] = {
    {0, 0, 0, 1, 1, 15.0f, 1, 1, 0, 0, 0, false, false},
    {0, 0, 0, 1, 1, 20.0f, 2, 0, 0, 0, 0, false, false},
    {1, 1, 0, 1, 1, 20.0f, 2, 0, 1, 0, 0, false, false},
    {2, 2, 1, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true},
    {3, 2, 2, 1, 2, 70.0f, 4, 0, 2, 2, 1, true, true},
    {4, 2, 2, 1, 4, 150.0f, 4, 0, 2, 2, 1, true, true},
};

const int kDefaultCurrentLevel = 3;

// Cascades and blend weights come in 1, 2 or 4.
SInt32 ClampToOneTwoOrFour(SInt32 value)
{
    // Rounds down to a permitted count: -2 and 0 give 1, 3 gives 2, and 7 gives 4.
    if (value <= 0)
        return 1;
    if (value >= 4)
        return 4;
    return value == 3 ? 2 : value;
}

SInt32 ClampAntiAliasing(SInt32 samples)
{
    // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 7 becomes 4 and 16 becomes 8.
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    if (samples < 8)
        return 4;
    return 8;
}

void ClampLevel(QualitySetting& level)
{
    level.pixelLightCount = std::max<SInt32>(level.pixelLightCount, 0);
    level.shadowDistance = std::max(level.shadowDistance, 0.0f);
    level.shadows = std::clamp<SInt32>(level.shadows, 0, 2);
    level.shadowResolution = std::clamp<SInt32>(level.shadowResolution, 0, 3);
    level.shadowProjection = std::clamp<SInt32>(level.shadowProjection, 0, 1);
    level.shadowCascades = ClampToOneTwoOrFour(level.shadowCascades);
    // 5 and above become 4 as well: ClampToOneTwoOrFour covers it.
    level.blendWeights = ClampToOneTwoOrFour(level.blendWeights);
    level.antiAliasing = ClampAntiAliasing(level.antiAliasing);
    level.textureQuality = std::clamp<SInt32>(level.textureQuality, 0, 3);
    level.anisotropicTextures = std::clamp<SInt32>(level.anisotropicTextures, 0, 3);
    level.vSyncCount = std::clamp<SInt32>(level.vSyncCount, 0, 2);
}

int ClampLevelIndex(int level)
{
    // Keeps the index inside m_Levels: -1 becomes 0 and 6 becomes 5.
    return std::clamp(level, 0, QualitySettings::kLevelCount - 1);
}

} // namespace

template <class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    TRANSFER(pixelLightCount);
    TRANSFER(shadows);
    TRANSFER(shadowResolution);
    TRANSFER(shadowProjection);
    TRANSFER(shadowCascades);
    TRANSFER(shadowDistance);
    TRANSFER(blendWeights);
    TRANSFER(textureQuality);
    TRANSFER(anisotropicTextures);
    TRANSFER(antiAliasing);
    TRANSFER(softParticles);
    // Written out in full because this field takes its own flags.
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
    // The two bools take one byte each, so the stream is padded here before the next four-byte
    // integer.
    transfer.Align();
    // Comes after the bools in the stream although the struct declares it before them. The order
    // of these calls defines the data, while the default table follows the struct.
    TRANSFER(vSyncCount);
    transfer.Align();
}

QualitySettings::QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode)
{
    // The index and the three defaults have no initializers, so Reset gives them their first
    // values.
    Reset();
}

QualitySettings::~QualitySettings() = default;

void QualitySettings::Reset()
{
    Super::Reset();
    m_DefaultStandaloneQuality = 3;
    m_DefaultWebPlayerQuality = 3;
    m_DefaultMobileQuality = 2;
    m_CurrentQuality = kDefaultCurrentLevel;
    std::copy(std::begin(kDefaultLevels), std::end(kDefaultLevels), std::begin(m_Levels));
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_DefaultStandaloneQuality, "m_DefaultStandaloneQuality", kQualityFieldFlags);
    transfer.Transfer(m_DefaultWebPlayerQuality, "m_DefaultWebPlayerQuality", kQualityFieldFlags);
    transfer.Transfer(m_DefaultMobileQuality, "m_DefaultMobileQuality", kQualityFieldFlags);
    transfer.Transfer(m_CurrentQuality, "m_EditorQuality", kQualityFieldFlags);
    for (int index = 0; index < kLevelCount; ++index)
        transfer.Transfer(m_Levels[index], kLevelNames[index], kQualityFieldFlags);
    // The player starts at the mobile default, not at the level the editor had.
    if (transfer.IsReading())
        m_CurrentQuality = m_DefaultMobileQuality;
}

IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    for (QualitySetting& level : m_Levels)
        ClampLevel(level);
    m_CurrentQuality = ClampLevelIndex(m_CurrentQuality);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The index left by Reset or Transfer stands when no preference hook is installed, and is
    // handed to the hook otherwise.
    int level = m_CurrentQuality;
    if (GetPlayerSeams().shell.getPreferenceInt != nullptr)
        level = GetPlayerSeams().shell.getPreferenceInt(kGraphicsQualityPreferenceKey, level);
    // The preference may hold any integer; a stored 9 ends up as 5, the last level.
    m_CurrentQuality = ClampLevelIndex(level);
    ApplySettings();
}

void QualitySettings::SetCurrentIndex(int level)
{
    // Moves the index without telling the renderer; call ApplySettings afterwards to make it show.
    m_CurrentQuality = ClampLevelIndex(level);
}

void QualitySettings::ApplySettings()
{
    PlayerSeams::Rendering& rendering = GetPlayerSeams().rendering;
    CallHook(rendering.setAnisotropicFilteringMode, GetCurrent().anisotropicTextures);
    CallHook(rendering.setMasterTextureLimit, GetCurrent().textureQuality);
}

QualitySettings& GetQualitySettings()
{
    // Dereferences without a check, so the manager must already be in the context. Use
    // GetQualitySettingsPtr where it may be absent.
    return *GetQualitySettingsPtr();
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(ManagerContext::kQualitySettings));
}
