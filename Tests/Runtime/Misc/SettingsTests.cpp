// The settings managers: build settings, player settings and quality
// settings, their corrections, and their stored forms through the data tool.

#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Tools/DataTool/DataToolTestSupport.h"

#include <functional>

namespace
{

// Works on settings objects made in memory, with no file behind them. A test sets fields directly
// and then calls the correcting step it is about, AwakeFromLoad or CheckConsistency.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureDataToolClasses(); }
    void TearDown() override
    {
        m_Made.DestroySurvivors();
        // Tests put their own functions into the shared seams; without the reset these would still
        // answer in the next test.
        ResetPlayerSeams();
    }

    template <class T>
    T* Make()
    {
        return m_Made.Produce<T>();
    }

    // The levels are set before AwakeFromLoad because that step corrects them: an empty list comes
    // out with one level, whereas an object that was never awakened reports 0.
    BuildSettings* MakeBuildSettings(const std::vector<std::string>& levels)
    {
        BuildSettings* settings = Make<BuildSettings>();
        settings->levels = levels;
        settings->AwakeFromLoad(kAwakeFromMainThreadLoad);
        return settings;
    }

    // Keeps track of what Make produces, so tests can hold plain pointers and leave the
    // destruction to TearDown.
    MadeObjects m_Made;
};

// ---- Build settings ------------------------------------------------------------------------------

TEST_F(SettingsTest, LevelFilesFollowTheLevelsAndEndAtTheirCount)
{
    BuildSettings* three = MakeBuildSettings({"Assets/Menu.scene", "Assets/Levels/Forest.scene", "Boss"});
    EXPECT_EQ(3, three->GetLevelCount());
    // The first level lives in "mainData"; after it, index i maps to "level" and i - 1, so index 2
    // gives "level1".
    EXPECT_EQ("mainData", three->GetLevelPathName(0));
    EXPECT_EQ("level0", three->GetLevelPathName(1));
    EXPECT_EQ("level1", three->GetLevelPathName(2));
    // Index 3 equals the count, the first one past the end; like -1 it gives an empty name and no
    // failure.
    EXPECT_EQ("", three->GetLevelPathName(3));
    EXPECT_EQ("", three->GetLevelPathName(-1));
    // A level's name is its last path component without the extension; "Boss" has neither folder
    // nor extension and stays whole.
    EXPECT_EQ("Forest", three->GetLevelName(1));
    EXPECT_EQ("Boss", three->GetLevelName(2));
    EXPECT_EQ("", three->GetLevelName(-1));

    // A build always has one level: unnamed, in "mainData".
    BuildSettings* none = MakeBuildSettings({});
    EXPECT_EQ(1, none->GetLevelCount());
    EXPECT_EQ("", none->GetLevelName(0));
    EXPECT_EQ("mainData", none->GetLevelPathName(0));
}

TEST_F(SettingsTest, LevelsAreFoundByTheirLastComponentIgnoringCase)
{
    BuildSettings* settings =
        MakeBuildSettings({"Assets/menu.scene", "Assets/Menu/Game.scene", "Other/MENU.scene", "a.b/c"});
    struct Row
    {
        const char* name;
        int index;
    };
    // The level names are menu, Game, MENU and c. "Menu" fits both 0 and 2, and the first wins. A
    // folder or an extension in the question finds nothing, and the dot in the folder "a.b" does
    // not cut the name "c".
    const Row kRows[] = {{"Menu", 0}, {"GAME", 1}, {"Assets/Menu", -1}, {"menu.scene", -1}, {"c", 3}, {"", -1}};
    for (const Row& row : kRows)
        EXPECT_EQ(row.index, settings->GetLevelIndex(row.name)) << row.name;
}

TEST_F(SettingsTest, ANeverLoadedBuildSettingsHasTheDefaultVersionAndSwitches)
{
    // No AwakeFromLoad here: the values checked are those a new object starts with, including a
    // level count of 0.
    BuildSettings* settings = Make<BuildSettings>();
    EXPECT_EQ("1.6.0", settings->m_Version);
    // The expected number comes from the same parser, so this checks that the number agrees with
    // the text, not what the number is.
    EXPECT_EQ(static_cast<SInt32>(ParseNumericVersion("1.6.0")), settings->m_IntVersion);
    EXPECT_TRUE(settings->enableDynamicBatching);
    EXPECT_TRUE(settings->isDebugBuild);
    EXPECT_EQ(0, settings->GetLevelCount());
}

// ---- Player settings -------------------------------------------------------------------------------

TEST_F(SettingsTest, TheRenderingPathIsClampedToItsThreeValues)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    // Each row is the value set and the value expected: 7 falls to 2, -1 rises to 0, and 1 and 2
    // stay as they are.
    const int kRows[][2] = {{7, 2}, {-1, 0}, {1, 1}, {2, 2}};
    for (const int* row : kRows)
    {
        settings->m_RenderingPath = row[0];
        settings->CheckConsistency();
        EXPECT_EQ(row[1], settings->m_RenderingPath) << row[0];
    }
}

TEST_F(SettingsTest, AutorotationAnswersPerOrientationAndLogsOutOfRange)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->allowedAutorotateToPortraitUpsideDown = false;
    settings->allowedAutorotateToLandscapeLeft = false;
    // The two flags switched off appear at 1 and 3; the two left alone are true at 0 and 2, so
    // that is how they start.
    const bool kAllowed[] = {true, false, true, false};
    for (int orientation = 0; orientation < 4; ++orientation)
        EXPECT_EQ(kAllowed[orientation], settings->GetAutorotationAllowed(orientation)) << orientation;

    // Starts after the four valid questions, so the single error counted belongs to orientation 4.
    LogCapture log;
    EXPECT_FALSE(settings->GetAutorotationAllowed(4));
    EXPECT_TRUE(log.Contains("orientation out of range"));
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

// ---- Quality settings ------------------------------------------------------------------------------

TEST_F(SettingsTest, NewQualitySettingsHoldTheSixDefaultLevelsAtGood)
{
    QualitySettings* settings = Make<QualitySettings>();
    // Read without AwakeFromLoad, so neither a stored preference nor a file has had a say in the
    // index.
    EXPECT_EQ(3, settings->GetCurrentIndex());
    EXPECT_EQ(2, settings->m_DefaultMobileQuality);
    struct Row
    {
        int pixelLights, cascades;
        float distance;
        int textureQuality, anisotropic, antiAliasing, vSync;
        bool softParticles, softVegetation;
    };
    // One row per level in index order, columns as in Row. Row 3, the starting level, reads as 2
    // pixel lights, 2 cascades and a distance of 40.
    const Row kRows[QualitySettings::kLevelCount] = {
        {0, 1, 15, 1, 0, 0, 0, false, false}, {0, 1, 20, 0, 0, 0, 0, false, false},
        {1, 1, 20, 0, 1, 0, 0, false, false}, {2, 2, 40, 0, 1, 0, 1, false, true},
        {3, 2, 70, 0, 2, 2, 1, true, true},   {4, 4, 150, 0, 2, 2, 1, true, true},
    };
    for (int level = 0; level < QualitySettings::kLevelCount; ++level)
    {
        // The expectations below name the field but not the level; the trace adds its index to a
        // failure.
        SCOPED_TRACE(level);
        const QualitySetting& setting = settings->GetLevel(level);
        const Row& row = kRows[level];
        EXPECT_EQ(row.pixelLights, setting.pixelLightCount);
        EXPECT_EQ(row.cascades, setting.shadowCascades);
        // Exact comparison is fine here, as whole numbers this small have an exact float form.
        EXPECT_EQ(row.distance, setting.shadowDistance);
        EXPECT_EQ(row.textureQuality, setting.textureQuality);
        EXPECT_EQ(row.anisotropic, setting.anisotropicTextures);
        EXPECT_EQ(row.antiAliasing, setting.antiAliasing);
        EXPECT_EQ(row.vSync, setting.vSyncCount);
        EXPECT_EQ(row.softParticles, setting.softParticles);
        EXPECT_EQ(row.softVegetation, setting.softVegetation);
    }
}

TEST_F(SettingsTest, ConsistencyBringsEveryParameterToAValueTheRendererKnows)
{
    // Each row carries its own setter and getter, so one loop can check different fields; results
    // are compared as int, which is why the distance is cast.
    struct Row
    {
        const char* name;
        std::function<void(QualitySetting&)> set;
        std::function<int(const QualitySetting&)> get;
        int expected;
    };
    // The value is captured by copy because the returned lambda runs after this call has ended,
    // when a reference to the parameter would dangle.
    auto cascades = [](int value) { return [value](QualitySetting& s) { s.shadowCascades = value; }; };
    auto blend = [](int value) { return [value](QualitySetting& s) { s.blendWeights = value; }; };
    auto samples = [](int value) { return [value](QualitySetting& s) { s.antiAliasing = value; }; };
    auto getCascades = [](const QualitySetting& s) { return s.shadowCascades; };
    auto getBlend = [](const QualitySetting& s) { return s.blendWeights; };
    auto getSamples = [](const QualitySetting& s) { return s.antiAliasing; };
    // Cascades and blend weights settle on 1, 2 or 4 and samples on 0, 2, 4 or 8, going down to
    // the nearest one: 3 cascades become 2, 6 samples become 4. Below the lowest value the result
    // is that lowest, so 0 cascades become 1. The remaining fields are cut off at a bound, such as
    // 3 for texture quality.
    const Row kRows[] = {
        {"cascades 3", cascades(3), getCascades, 2},
        {"cascades 0", cascades(0), getCascades, 1},
        {"cascades 9", cascades(9), getCascades, 4},
        {"blend weights 3", blend(3), getBlend, 2},
        {"blend weights 5", blend(5), getBlend, 4},
        {"blend weights -1", blend(-1), getBlend, 1},
        {"anti-aliasing 1", samples(1), getSamples, 0},
        {"anti-aliasing 3", samples(3), getSamples, 2},
        {"anti-aliasing 6", samples(6), getSamples, 4},
        {"anti-aliasing 16", samples(16), getSamples, 8},
        {"pixel lights -4", [](QualitySetting& s) { s.pixelLightCount = -4; },
         [](const QualitySetting& s) { return s.pixelLightCount; }, 0},
        {"shadows 5", [](QualitySetting& s) { s.shadows = 5; }, [](const QualitySetting& s) { return s.shadows; }, 2},
        {"texture quality 7", [](QualitySetting& s) { s.textureQuality = 7; },
         [](const QualitySetting& s) { return s.textureQuality; }, 3},
        {"vSyncCount 3", [](QualitySetting& s) { s.vSyncCount = 3; },
         [](const QualitySetting& s) { return s.vSyncCount; }, 2},
        {"distance -1", [](QualitySetting& s) { s.shadowDistance = -1.0f; },
         [](const QualitySetting& s) { return static_cast<int>(s.shadowDistance); }, 0},
    };
    for (const Row& row : kRows)
    {
        // A new object per row, so one row's bad value cannot affect the next.
        QualitySettings* settings = Make<QualitySettings>();
        // Level 4 is not the current one, which starts at 3, so this also shows that the
        // correction reaches beyond the current level.
        row.set(settings->GetLevel(4));
        settings->CheckConsistency();
        EXPECT_EQ(row.expected, row.get(settings->GetLevel(4))) << row.name;
    }
}

// At namespace scope so that the lambda in the test below can read them without a capture.
int s_StoredQuality = 0;
bool s_HasStoredQuality = false;

TEST_F(SettingsTest, TheStoredPreferenceChoosesTheLevelClamped)
{
    GetPlayerSeams().shell.getPreferenceInt = [](const char* key, int defaultValue) {
        EXPECT_STREQ("KestromGraphicsQuality", key);
        // With nothing stored, the caller's own default goes back to it, so the first row shows
        // which level the settings ask for by themselves.
        return s_HasStoredQuality ? s_StoredQuality : defaultValue;
    };
    struct Row
    {
        bool stored;
        int value;
        int level;
    };
    // Six levels give indexes 0 to 5: a stored 9 becomes 5, -2 becomes 0 and 1 is kept. Without a
    // stored value the level is 3.
    const Row kRows[] = {{false, 0, 3}, {true, 9, 5}, {true, -2, 0}, {true, 1, 1}};
    for (const Row& row : kRows)
    {
        // Both must be set before AwakeFromLoad, which is when the preference is read.
        s_HasStoredQuality = row.stored;
        s_StoredQuality = row.value;
        QualitySettings* settings = Make<QualitySettings>();
        settings->AwakeFromLoad(kAwakeFromMainThreadLoad);
        EXPECT_EQ(row.level, settings->GetCurrentIndex()) << row.value;
    }
}

TEST_F(SettingsTest, ApplyingTheLevelSetsFilteringAndTextureLimit)
{
    // -1 differs from both expected results, so a setter that is not called fails the test. As
    // statics they can be used in the lambdas without a capture.
    static int s_Anisotropic = -1;
    static int s_Limit = -1;
    PlayerSeams::Rendering& rendering = GetPlayerSeams().rendering;
    rendering.setAnisotropicFilteringMode = [](int mode) { s_Anisotropic = mode; };
    rendering.setMasterTextureLimit = [](int limit) { s_Limit = limit; };
    QualitySettings* settings = Make<QualitySettings>();
    settings->SetCurrentIndex(0);

    settings->ApplySettings();

    EXPECT_EQ(0, s_Anisotropic);
    // Level 0 is the default level with texture quality 1, and that value arrives as the limit.
    EXPECT_EQ(1, s_Limit);
}

// ---- Stored forms ------------------------------------------------------------------------------------

class SettingsDataTest : public DataToolTest
{
protected:
    void TearDown() override
    {
        // This fixture does not derive from SettingsTest, so it has to reset the seams itself.
        ResetPlayerSeams();
        DataToolTest::TearDown();
    }
};

// Leaves many fields out on purpose: the test checks that those keep their defaults. "Intro" is
// referred to before its object appears in the list.
const char* const kSettingsSource = R"({
    "output": "mainData",
    "objects": [
        { "name": "Player", "class": "PlayerSettings", "id": 1, "fields": {
            "companyName": "Studio", "productName": "Game", "defaultScreenOrientation": 3,
            "targetResolution": 2, "m_RenderingPath": 0, "allowedAutorotateToPortrait": false,
            "use32BitDisplayBuffer": true, "runInBackground": true, "Override IPod Music": true,
            "m_SupportedAspectRatios": { "4:3": false, "5:4": true, "16:10": true, "16:9": false, "Others": true } } },
        { "name": "Build", "class": "BuildSettings", "id": 12, "fields": {
            "levels": [ "Assets/Menu.scene", "Assets/Game.scene" ], "enableDynamicBatching": false,
            "isDebugBuild": false, "m_Version": "2.6.1f3" } },
        { "name": "Quality", "class": "QualitySettings", "id": 14, "fields": {
            "m_DefaultMobileQuality": 4, "m_EditorQuality": 0,
            "Beautiful": { "pixelLightCount": 7, "shadowDistance": 55.5, "antiAliasing": 4, "vSyncCount": 2,
                           "softVegetation": false } } },
        { "name": "Preload", "class": "PreloadData", "id": 20, "fields": {
            "m_Name": "", "m_Assets": [ "Intro", null ] } },
        { "name": "Intro", "class": "TextAsset", "id": 21, "fields": { "m_Name": "Intro", "m_Script": "hi" } }
    ]
})";

TEST_F(SettingsDataTest, TheSettingsManagersRoundTripThroughTheDataTool)
{
    ASSERT_TRUE(Build({{"settings.json", kSettingsSource}})) << ::testing::PrintToString(m_Errors);

    PlayerSettings* player = LoadAs<PlayerSettings>("mainData", 1);
    ASSERT_NE(nullptr, player);
    EXPECT_EQ("Studio", player->companyName);
    EXPECT_EQ("Game", player->productName);
    EXPECT_EQ(3, player->defaultScreenOrientation);
    EXPECT_EQ(2, player->targetResolution);
    EXPECT_EQ(0, player->m_RenderingPath);
    EXPECT_FALSE(player->allowedAutorotateToPortrait);
    // Not in the source, like usePlayerLog below, so it keeps its default of true.
    EXPECT_TRUE(player->allowedAutorotateToLandscapeLeft);
    EXPECT_TRUE(player->use32BitDisplayBuffer);
    EXPECT_TRUE(player->runInBackground);
    EXPECT_TRUE(player->overrideIPodMusic);
    EXPECT_TRUE(player->usePlayerLog);
    // The stored keys "4:3", "16:9" and "Others" land in members with different names.
    EXPECT_FALSE(player->m_SupportedAspectRatios.ratio4x3);
    EXPECT_FALSE(player->m_SupportedAspectRatios.ratio16x9);
    EXPECT_TRUE(player->m_SupportedAspectRatios.others);

    BuildSettings* build = LoadAs<BuildSettings>("mainData", 12);
    ASSERT_NE(nullptr, build);
    EXPECT_EQ(2, build->GetLevelCount());
    EXPECT_EQ("level0", build->GetLevelPathName(1));
    EXPECT_FALSE(build->enableDynamicBatching);
    EXPECT_FALSE(build->isDebugBuild);
    // The source gives the text alone; the number is derived from it on loading.
    EXPECT_EQ(static_cast<SInt32>(ParseNumericVersion("2.6.1f3")), build->m_IntVersion);

    QualitySettings* quality = LoadAs<QualitySettings>("mainData", 14);
    ASSERT_NE(nullptr, quality);
    // The player starts at the mobile default, not the stored editor level.
    EXPECT_EQ(4, quality->GetCurrentIndex());
    // The "Beautiful" block in the source is level 4.
    EXPECT_EQ(7, quality->GetLevel(4).pixelLightCount);
    // 55.5 has an exact binary form, so no tolerance is needed.
    EXPECT_EQ(55.5f, quality->GetLevel(4).shadowDistance);
    EXPECT_EQ(4, quality->GetLevel(4).antiAliasing);
    EXPECT_EQ(2, quality->GetLevel(4).vSyncCount);
    EXPECT_FALSE(quality->GetLevel(4).softVegetation);
    // Level 3 is absent from the source and keeps its default distance.
    EXPECT_EQ(40.0f, quality->GetLevel(3).shadowDistance);

    PreloadData* preload = LoadAs<PreloadData>("mainData", 20);
    ASSERT_NE(nullptr, preload);
    ASSERT_EQ(2u, preload->m_Assets.size());
    // The cast resolves the reference and checks the class; null would mean a lost or wrong
    // target.
    TextAsset* intro = dynamic_pptr_cast<TextAsset>(preload->m_Assets[0]);
    ASSERT_NE(nullptr, intro);
    EXPECT_EQ("hi", intro->GetScriptText());
    // The null in the list keeps its place as an empty reference with ID 0.
    EXPECT_EQ(0, preload->m_Assets[1].GetInstanceID());
}

} // namespace
