#pragma once
// QualitySettings: six named quality levels, each a full set of rendering
// quality parameters, and the current one. The current level's texture
// quality and anisotropic filtering apply to every texture, its vSyncCount
// paces the frames. The preference "KestromGraphicsQuality" chooses the
// level at start-up. Manager-context index 13, object 14 of "mainData".

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

// One level's parameters; 48 bytes on the device.
struct QualitySetting
{
    DECLARE_SERIALIZE(QualitySetting)

    SInt32 pixelLightCount = 0;
    SInt32 shadows = 0;
    SInt32 shadowResolution = 0;
    SInt32 shadowProjection = 1;
    SInt32 shadowCascades = 1;
    float shadowDistance = 15.0f;
    SInt32 blendWeights = 1;
    SInt32 textureQuality = 0;
    SInt32 anisotropicTextures = 0;
    SInt32 antiAliasing = 0;
    SInt32 vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
};

extern const char kGraphicsQualityPreferenceKey[];  // "KestromGraphicsQuality"

class QualitySettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLevelCount = 6
    };

    QualitySettings(BaseAllocator* allocator, ObjectCreationMode mode);

    // The six default levels, "Good" current.
    void Reset() override;
    // Clamps every level's parameters to the values the renderer knows.
    void CheckConsistency() override;
    // The stored preference, if any, chooses the level; then ApplySettings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Anisotropic filtering and texture quality of the current level, applied to every texture.
    void ApplySettings();

    int GetCurrentIndex() const { return m_CurrentQuality; }
    void SetCurrentIndex(int level);
    const QualitySetting& GetCurrent() const { return m_Levels[m_CurrentQuality]; }
    const QualitySetting& GetLevel(int level) const { return m_Levels[level]; }
    QualitySetting& GetLevel(int level) { return m_Levels[level]; }

    SInt32 m_DefaultStandaloneQuality;
    SInt32 m_DefaultWebPlayerQuality;
    SInt32 m_DefaultMobileQuality;

protected:
    ~QualitySettings() override;

private:
    SInt32 m_CurrentQuality;
    QualitySetting m_Levels[kLevelCount];
};

QualitySettings& GetQualitySettings();
// Null before the settings are loaded.
QualitySettings* GetQualitySettingsPtr();
