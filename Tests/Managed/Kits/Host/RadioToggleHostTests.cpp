// Radio buttons, panel tabs and state toggles in the embedded host, given
// pointer records directly (Scripts/RadioToggleChecks.cs), and radios across
// real loads of the kit's empty level.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Managed/Kits/Host/KitSounds.h"
#include "Tests/Managed/Kits/Host/KitTouchScene.h"
#include "Tests/Managed/Kits/Host/SpriteMesaTest.h"
#include "Tests/Managed/Kits/Host/UIKitHost.h"

namespace
{

const double kRadioFrame = 1.0 / 30.0;

class RadioToggleTest : public UIKitTest
{
protected:
    void SetUp() override
    {
        UIKitTest::SetUp();
        m_Scene.Install(m_Time, kScreenWidth, kScreenHeight);
        m_Sounds.Install(m_Made);
        // Scripts made for a class on first use outlive the test.
        for (const char* name : {"GroupedStateControl", "GroupedStateControlVariant", "ObjectRadioButton",
                                 "SpriteStateToggle", "ObjectStateToggle", "SpriteButton", "ObjectButton",
                                 "UIPanelNavigator", "UISimplePanel"})
            MakeFirstPassScript(name);
        MakeScript("ClickTarget");
    }

    void TearDown() override
    {
        UIKitTest::TearDown();
        m_Scene.Remove();
        m_Sounds.Remove();
    }

    // A source playing a short clip, on a game object of the test's.
    AudioSource* MakeSpeaker() { return KitSounds::AddSpeaker(*MakeGameObject("Speaker"), m_Made); }

    void Step() { StepFrame(kRadioFrame); }

    // A tap on the pixel over two frames (began, ended), and a frame for the delayed call.
    void Tap(int x, int y)
    {
        PlayInput(KitTouch(1, "began", x, y) + KitTouch(2, "ended", x, y), 3, kRadioFrame);
    }

    static std::string Check(const char* method, void** arguments = nullptr)
    {
        return Run("RadioToggleChecks", method, arguments);
    }

    static int RegistrySize()
    {
        return std::stoi(Run("RadioToggleChecks", "RegistrySize"));
    }

    KitTouchScene m_Scene;
    KitSounds m_Sounds;
};

// The engine's own Start of the controls in the next frame, and their
// destruction after the check, raise handlers of their own: calls are counted.
int RadioCallCount(const std::string& text, const std::string& word)
{
    int count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

class ControlGroup : public RadioToggleTest
{
};
class RadioButton : public RadioToggleTest
{
};
class PanelTab : public RadioToggleTest
{
};
class StateToggle : public RadioToggleTest
{
};

TEST_F(RadioButton, TappingTheSecondOfThreeTurnsTheOthersOffEachHandlerOnce)
{
    for (MonoBoolean objects : {MonoBoolean(false), MonoBoolean(true)})
    {
        void* arguments[] = {&objects};
        EXPECT_EQ("", Check("TappingTheSecondOfThree", arguments)) << (objects ? "object radios" : "sprite radios");
        StepFrame(kRadioFrame);
        std::string heard = Check("Heard");
        EXPECT_EQ(3, RadioCallCount(heard, "clicked")) << "every tap calls, also on an on radio: " << heard;
    }
}

// Through the input manager: each tap a touch that the ray test puts on the
// radio's collider. The second turns the others off, each handler once (the
// two, then it); tapped again it still sounds, calls and raises.
TEST_F(RadioButton, TouchesOnTheSecondTurnTheOthersOffAndEachTapSounds)
{
    AudioSource* speaker = MakeSpeaker();
    ASSERT_NE(nullptr, speaker);
    void* arguments[] = {ObjectToMonoObject(&MakeCamera(true)), ObjectToMonoObject(speaker)};
    ASSERT_EQ("", Run("RadioToggleSceneChecks", "SetUpRadios", arguments));
    Step();
    Check("Heard");
    Tap(240, 160);
    EXPECT_EQ("R0:off R2:off R1:on clicked ", Check("Heard"));
    EXPECT_EQ("off on off", Run("RadioToggleSceneChecks", "RadioStates"));
    EXPECT_EQ(1u, speaker->GetOneShots().size()) << "the click sound";
    Tap(240, 160);
    EXPECT_EQ("R0:off R2:off R1:on clicked ", Check("Heard")) << "an on radio tapped again";
    EXPECT_EQ(2u, speaker->GetOneShots().size());
    Tap(304, 160);
    EXPECT_EQ("off off on", Run("RadioToggleSceneChecks", "RadioStates"));
}

TEST_F(RadioButton, DisablingKeepsTheValueAndStartShowsAStoredDisable)
{
    EXPECT_EQ("", Check("DisablingKeepsTheValue"));
}

TEST_F(RadioButton, ThePreviousStateChoosesTheEntryStarted)
{
    EXPECT_EQ("", Check("EntryStartedByThePreviousState"));
}

TEST_F(ControlGroup, RootRadiosShareAGroupAndTheTwoKindsNeverDo)
{
    EXPECT_EQ("", Check("GroupsByParentAndByClass"));
}

TEST_F(ControlGroup, MembersLeaveAndJoinInOrderAndOnlyLiveOnesAreTurnedOff)
{
    EXPECT_EQ("", Check("GroupMembersComeAndGoInOrder"));
}

TEST_F(ControlGroup, DestroyedParentsAndMembersAreDroppedAtTheNextJoin)
{
    EXPECT_EQ("", Check("DestroyedKeysAndMembersAreDropped"));
}

// Real level loads: the build settings of the kit's level files ("Menu",
// "Empty") read through a persistent manager on their folder, and each load
// asked by a script integrated at the next preloading step, as the player
// loop does with a load that must complete in the next frame.
class RadioLevel : public RadioToggleTest
{
protected:
    void SetUp() override
    {
        RadioToggleTest::SetUp();
        m_PreviousBasePath = GetBasePath();
        SetBasePath(KESTROM_UIKIT_LEVEL_DIR);
        m_Persistent.reset(new PathNamePersistentManager(2));
        m_Settings = PPtr<Object>::FromInstanceID(m_Persistent->GetInstanceIDFromPathAndFileID("mainData", 1)).Resolve();
        ASSERT_NE(nullptr, dynamic_cast<BuildSettings*>(m_Settings));
        SetManagerPtrInContext(ManagerContext::kBuildSettings, m_Settings);
    }

    void TearDown() override
    {
        RadioToggleTest::TearDown();
        DestroyPreloadManager();
        SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        m_Persistent.reset();
        SetBasePath(m_PreviousBasePath);
    }

    void LoadTheEmptyLevel()
    {
        Run("RadioLevelChecks", "LoadTheEmptyLevel");
        GetPreloadManager().UpdatePreloading();
    }

    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::string m_PreviousBasePath;
    Object* m_Settings = nullptr;
};

TEST_F(RadioLevel, ALoadLeavesNoDeadKeyOrMemberAndAKeptRadioItsGroup)
{
    ASSERT_EQ("", Run("RadioLevelChecks", "SetUpKeptManagerAndRadio"));
    ASSERT_EQ("", Run("RadioLevelChecks", "RadiosForTheLevel"));
    LoadTheEmptyLevel();
    EXPECT_EQ("", Run("RadioLevelChecks", "AfterTheLoad"));
}

TEST_F(RadioLevel, TwentyLoadsKeepTheRegistriesSize)
{
    ASSERT_EQ("", Run("RadioLevelChecks", "SetUpKeptManagerAndRadio"));
    ASSERT_EQ("", Run("RadioLevelChecks", "RadiosForTheLevel"));
    LoadTheEmptyLevel();
    int before = RegistrySize();
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_EQ("", Run("RadioLevelChecks", "RadiosForTheLevel"));
        LoadTheEmptyLevel();
    }
    EXPECT_EQ(before, RegistrySize()) << "only the root groups stay";
    EXPECT_EQ("1", Run("RadioToggleChecks", "MemberCount")) << "the kept radio";
}

// The render settings a load makes for the level (which has none) go with
// the test that loaded it, as the next load would take them: left alive, a
// later test that puts its own in the context strands them for the rest of
// the process.
TEST(RadioLevelTearDown, TakesTheManagersOfTheLevelTheTestLoaded)
{
    struct OneLoad : RadioLevel
    {
        void TestBody() override { LoadTheEmptyLevel(); }
        using RadioLevel::SetUp;
        using RadioLevel::TearDown;
    } test;
    test.SetUp();
    test.TestBody();
    Object* settings = GetManagerPtrFromContext(ManagerContext::kRenderSettings);
    int settingsID = settings != nullptr ? settings->GetInstanceID() : 0;
    test.TearDown();

    ASSERT_NE(0, settingsID) << "the load makes the level's render settings";
    EXPECT_EQ(nullptr, Object::IDToPointer(settingsID));
    EXPECT_EQ(nullptr, GetManagerPtrFromContext(ManagerContext::kRenderSettings));
}

TEST_F(PanelTab, WithANavigatorTheTabBringsInItsPanelAndToggles)
{
    EXPECT_EQ("", Check("TabsWithANavigator"));
}

TEST_F(PanelTab, WithoutANavigatorThePanelRunsItsOwnTransitions)
{
    EXPECT_EQ("", Check("TabsWithoutANavigator"));
}

TEST_F(StateToggle, ManyLayersOverManyStatesReadEachLayerOnce)
{
    EXPECT_EQ("", Check("ManyLayersOverManyStatesReadEachLayerOnce"));
}

TEST_F(StateToggle, TapsCycleThroughTheEnabledStatesOnly)
{
    EXPECT_EQ("", Check("TogglesCycleThroughTheEnabledStates"));
}

// Toggle frames of solid colours, tapped through the input manager: after
// each tap a headless frame shows the new state's colour at its centre.
class StateToggleMesa : public SpriteMesaTest
{
protected:
    void SetUp() override
    {
        SpriteMesaTest::SetUp();
        m_Scene.Install(m_Time, kScreenWidth, kScreenHeight);
        MakeFirstPassScript("SpriteStateToggle");
    }

    void TearDown() override
    {
        SpriteMesaTest::TearDown();
        m_Scene.Remove();
    }

    void Tap() { PlayInput(KitTouch(1, "began", 240, 160) + KitTouch(2, "ended", 240, 160), 2, kRadioFrame); }

    KitTouchScene m_Scene;
};

TEST_F(StateToggleMesa, EachTapShowsTheNextStatesColourAtTheCentre)
{
    Material* strip = dynamic_cast<Material*>(Load(5));
    ASSERT_NE(nullptr, strip);
    void* arguments[] = {ObjectToMonoObject(&MakeCamera(true)), ObjectToMonoObject(strip)};
    ASSERT_EQ("", Run("RadioToggleSceneChecks", "SetUpToggle", arguments));
    StepFrame(kRadioFrame);
    struct Shown
    {
        const char* state;
        std::vector<int> colour;
    };
    const Shown kShown[] = {{"A", {255, 0, 0}}, {"B", {0, 255, 0}}, {"C", {0, 0, 255}}, {"A", {255, 0, 0}}};
    for (size_t tap = 0; tap < 4; ++tap)
    {
        if (tap > 0)
            Tap();
        EXPECT_EQ(kShown[tap].state, Run("RadioToggleSceneChecks", "ToggleState")) << "after tap " << tap;
        Draw("RadioToggleSceneChecks");
        ExpectColourNear(kShown[tap].colour, Pixel(kSpriteMesaSize / 2), "after tap " + std::to_string(tap));
    }
}

TEST_F(StateToggle, UnselectableStatesAreReportedAndChangeNothing)
{
    LogCapture log;
    EXPECT_EQ("", Check("UnselectableStatesChangeNothing"));
    EXPECT_EQ(1, log.Count("State toggle \"Negative\" was asked for state -1"));
    EXPECT_EQ(1, log.Count("State toggle \"Lone\" has no enabled state to select"));
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
}

TEST_F(StateToggle, OneEnabledStateStillRaisesAndRestartsItsTransition)
{
    EXPECT_EQ("", Check("OneEnabledStateStillRaisesAndRestarts"));
    StepFrame(kRadioFrame);
    std::string heard = Check("Heard");
    EXPECT_EQ(4, RadioCallCount(heard, "clicked")) << "the handler came first, the calls a frame later: " << heard;
}

TEST_F(StateToggle, APressInvokesAndTheTapToggles)
{
    EXPECT_EQ("", Check("PressCallsTapToggles"));
    EXPECT_EQ("", Check("Heard")) << "the call waits a frame";
    StepFrame(kRadioFrame);
    EXPECT_EQ("clicked ", Check("Heard")) << "one call, from the press";
}

TEST_F(StateToggle, EditingTheStatesAndCopyingFromTheSameClassOnly)
{
    EXPECT_EQ("", Check("EditingAndCopying"));
}

} // namespace
