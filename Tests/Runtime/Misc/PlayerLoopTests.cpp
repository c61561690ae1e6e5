// The player loop's order of steps and its frame rate. Every
// hook and frame-hook manager writes one line into a journal; the tests pin
// the journal.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/Utilities/Allocator.h"
#include "Tests/Common/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

typedef std::vector<std::string> Journal;
// Global, as is s_World, so that hooks without captures and the fake managers all write to the
// same journal in the order they are called.
Journal s_Journal;

// ---- The world the hooks play ---------------------------------------------------

struct FakeWorld
{
    // This list and the next are indexed by frame without a bounds check, so a test needs an entry
    // for every frame it runs. SetUp provides four.
    std::vector<int> fixedStepsPerFrame;
    std::vector<float> timeScalePerFrame;
    // Starts at -1 because the time update hook increments it before use: the first frame reads
    // entry 0.
    int frame = -1;
    int fixedStepsLeft = 0;
    int renderFrameCount = 0;
    int vSyncCount = 0;
    int refreshRate = 0;
    bool textFieldInput = false;
    // Set by a step hook to make the text field take the keyboard.
    std::string textFieldTakesKeysAt;
    // The journal line at which Step calls PlayerLoop() again from inside the running frame; empty
    // for no re-entry.
    std::string reenterAt;
};
FakeWorld s_World;

void Step(const std::string& line)
{
    // The line is written before the triggers are looked at, so a step stands in the journal ahead
    // of anything it sets off. Any line that goes through Step can serve as a trigger.
    s_Journal.push_back(line);
    if (line == s_World.textFieldTakesKeysAt)
        s_World.textFieldInput = true;
    // This ends only because the loop refuses a nested call: a refused call runs no hook, so it
    // neither adds lines nor gets back here.
    if (line == s_World.reenterAt)
        PlayerLoop();
}

// ---- Managers of the context --------------------------------------------------

// A slot whose work the hooks do.
class SlotObject : public Object
{
public:
    SlotObject() : Object(nullptr, CreateNormal) {}
    ~SlotObject() override {}
};

// The physics manager, the network manager and the master-server interface.
class FrameHookManager : public GlobalGameManager
{
public:
    // The name becomes the prefix of each line, which keeps the three managers built from this one
    // class apart in the journal.
    explicit FrameHookManager(const std::string& name) : GlobalGameManager(nullptr, CreateNormal), m_Name(name) {}
    ~FrameHookManager() override {}

    void AfterUpdate() override { Step(m_Name + " AfterUpdate"); }
    void ResetInterpolation() override { Step(m_Name + " ResetInterpolation"); }
    void BeforeRendering() override { Step(m_Name + " BeforeRendering"); }
    void FixedStep() override { Step(m_Name + " FixedStep"); }
    void Interpolate() override { Step(m_Name + " Interpolate"); }
    void ZeroTimeScaleStep() override { Step(m_Name + " ZeroTimeScaleStep"); }
    void NetworkUpdate() override { Step(m_Name + " NetworkUpdate"); }

private:
    std::string m_Name;
};

class JournalDelayedCallManager : public DelayedCallManager
{
public:
    JournalDelayedCallManager() : DelayedCallManager(nullptr, CreateNormal) {}
    ~JournalDelayedCallManager() override {}
    // Replaces the real update, so no delayed calls run; the mask in the line tells the several
    // passes of a frame apart.
    void Update(int modeMask) override { Step("delayed " + std::to_string(modeMask)); }
};

// One behaviour in all four behaviour managers.
class JournalBehaviour : public Behaviour
{
public:
    // One node for each manager, since a node can be linked into only one list at a time. The
    // behaviour managers must already exist, so a test creates this object after SetUp has run.
    JournalBehaviour() : Behaviour(nullptr, CreateNormal), m_Update(this), m_Fixed(this), m_Late(this), m_Second(this)
    {
        GetBehaviourManager().AddBehaviour(m_Update, 0);
        GetFixedBehaviourManager().AddBehaviour(m_Fixed, 0);
        GetLateBehaviourManager().AddBehaviour(m_Late, 0);
        // Both this manager and the one holding m_Update end up calling Update(), so a frame's
        // journal has two "Update" lines, one on either side of "LateUpdate".
        GetUpdateManager().AddBehaviour(m_Second, 0);
    }
    // The nodes are members, so they must leave the managers' lists before they are destroyed. A
    // virtual call from this destructor runs this class's own RemoveFromManager.
    ~JournalBehaviour() override { RemoveFromManager(); }

    void Update() override { Step("Update"); }
    void FixedUpdate() override { Step("FixedUpdate"); }
    void LateUpdate() override { Step("LateUpdate"); }
    // Left empty because the constructor has already put all four nodes into their lists.
    void AddToManager() override {}
    void RemoveFromManager() override
    {
        m_Update.RemoveFromList();
        m_Fixed.RemoveFromList();
        m_Late.RemoveFromList();
        m_Second.RemoveFromList();
    }

private:
    BehaviourListNode m_Update;
    BehaviourListNode m_Fixed;
    BehaviourListNode m_Late;
    BehaviourListNode m_Second;
};

// A script component with an OnGUI handler.
class GUIScript : public Object
{
public:
    GUIScript() : Object(nullptr, CreateNormal), m_Node(this)
    {
        AllocateAndAssignInstanceID();
        // Needs the GUI manager that SetUp initializes; the destructor unlinks the node again
        // before the script goes away.
        GetGUIManager().GetGUIBehaviours().push_back(m_Node);
    }
    ~GUIScript() override { m_Node.RemoveFromList(); }

private:
    ListNode<Object> m_Node;
};

// ---- Hooks ----------------------------------------------------------------------

void FillHooks()
{
    // Hooks that do work write a line through Step. Those that only answer a question, such as the
    // screen size or the time scale, stay silent, so the journal does not show when or how often
    // they are asked.
    PlayerLoopSeams& seams = GetPlayerLoopSeams();
    seams.screen.setCursorInside = [](bool inside) { Step(std::string("cursor inside ") + (inside ? "1" : "0")); };
    seams.screen.getScreenWidth = []() { return 320; };
    seams.screen.getScreenHeight = []() { return 480; };
    seams.screen.getCurrentRefreshRate = []() { return s_World.refreshRate; };
    seams.screen.applyPendingScreenChanges = []() { Step("screen changes"); };

    // With a screen of 320 by 480 this point lies exactly on the edge, x equal to the width and y
    // zero. The expected "cursor inside 1" therefore pins that the edge counts as inside.
    seams.input.getPointerPosition = [](Object&) { return Vector2f(320.0f, 0.0f); };
    seams.input.processInput = [](Object&) { Step("process input"); };
    seams.input.getTextFieldInput = [](Object&) { return s_World.textFieldInput; };
    seams.input.clearTextFieldInput = [](Object&) { Step("clear text field"); };
    seams.input.nextFrame = [](Object&) { Step("input next frame"); };
    seams.input.resetInputAxes = [](Object&) { Step("reset input axes"); };
    seams.preferences.saveChanged = []() { Step("preferences"); };

    seams.time.waitForTargetFrameRate = [](Object&, int rate) { Step("wait for " + std::to_string(rate) + " fps"); };
    seams.time.update = [](Object&) {
        ++s_World.frame;
        // Refills the countdown for this frame, so it has to come after the increment above and
        // before the loop asks for fixed steps.
        s_World.fixedStepsLeft = s_World.fixedStepsPerFrame[s_World.frame];
        Step("time update");
    };
    // Compares first and decrements after: a count of 2 answers true, true, false. The -1 left
    // behind does not matter, since the next time update overwrites it.
    seams.time.stepFixedTime = [](Object&) { return s_World.fixedStepsLeft-- > 0; };
    seams.time.getTimeScale = [](Object&) { return s_World.timeScalePerFrame[s_World.frame]; };
    seams.time.getRenderFrameCount = [](Object&) { return s_World.renderFrameCount; };
    seams.time.increaseRenderFrameCount = [](Object&) { ++s_World.renderFrameCount; };

    seams.scriptMessages.deliverQueuedScriptMessages = []() { Step("script messages"); };
    seams.graphics.presentFrame = []() { Step("present"); };
    seams.graphics.resetFrameStatistics = []() { Step("reset frame statistics"); };
    seams.loading.updateCompressedStreams = []() { Step("compressed streams"); };
    seams.loading.updatePreloading = []() { Step("preloading"); };

    seams.settings.getVSyncCount = [](Object&) { return s_World.vSyncCount; };

    seams.rendering.updateSceneVisibility = [](int16_t stamp) { Step("visibility " + std::to_string(stamp)); };
    seams.rendering.collectUnusedRenderTextures = []() { Step("render textures"); };
    seams.rendering.updateParticleSystems = []() { Step("particles"); };
    seams.rendering.updateAllRenderers = []() { Step("renderers"); };
    seams.rendering.renderOffscreenCameras = []() { Step("offscreen cameras"); };
    seams.rendering.renderCameras = []() { Step("cameras"); };
    seams.rendering.deleteQueuedSceneEntries = []() { Step("scene deletions"); };
    seams.meshes.skinVisibleMeshes = []() { Step("skinning"); };
    seams.text.collectUnusedTextMeshes = []() { Step("text meshes"); };

    seams.audio.fixedUpdate = [](Object&) { Step("audio fixed update"); };
    seams.audio.update = [](Object&) { Step("audio update"); };
    seams.animation.update = [](Object&) { Step("animation"); };

    seams.guiScripting.runGUIHandler = [](Object&, InputEvent& event, int, int, bool, int) {
        // Journals the event type as a number, so the expected lines name events by value.
        Step("OnGUI " + std::to_string(event.type));
        return false;
    };
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Journal.clear();
        s_World = FakeWorld();
        s_World.fixedStepsPerFrame = {0, 0, 0, 0};
        s_World.timeScalePerFrame = {1.0f, 1.0f, 1.0f, 1.0f};
        ResetPlayerLoopState();
        ResetPlayerLoopSeams();
        // Has to follow ResetPlayerLoopSeams, which would otherwise wipe the hooks just filled.
        FillHooks();
        CreateBehaviourManagers();
        InitializeGUIManager();

        m_Slots = {{ManagerContext::kInputManager, &m_InputManager},
                   {ManagerContext::kAudioManager, &m_AudioManager},
                   {ManagerContext::kTimeManager, &m_TimeManager},
                   {ManagerContext::kAnimationManager, &m_AnimationManager},
                   {ManagerContext::kDelayedCallManager, &m_DelayedCalls},
                   {ManagerContext::kPhysicsManager, &m_Physics},
                   {ManagerContext::kQualitySettings, &m_QualitySettings},
                   {ManagerContext::kNetworkManager, &m_Network},
                   {ManagerContext::kMasterServerInterface, &m_MasterServer}};
        for (const Slot& slot : m_Slots)
            SetManagerPtrInContext(slot.index, slot.manager);
    }

    void TearDown() override
    {
        // The managers are members of the fixture and die after TearDown, so the context must let
        // go of their addresses here.
        for (const Slot& slot : m_Slots)
            SetManagerPtrInContext(slot.index, nullptr);
        CleanupGUIManager();
        DestroyBehaviourManagers();
        ResetPlayerLoopSeams();
        ResetPlayerLoopState();
    }

    // Empties the slot in the context but leaves m_Slots as it is; TearDown then sets the same
    // slot to null a second time, which changes nothing.
    void RemoveManager(int index) { SetManagerPtrInContext(index, nullptr); }

    struct Slot
    {
        int index;
        Object* manager;
    };
    std::vector<Slot> m_Slots;
    SlotObject m_InputManager, m_AudioManager, m_TimeManager, m_AnimationManager, m_QualitySettings;
    JournalDelayedCallManager m_DelayedCalls;
    FrameHookManager m_Physics{"physics"};
    FrameHookManager m_Network{"network"};
    FrameHookManager m_MasterServer{"master server"};
};

// The lines expected from one fixed step. Pass true for the first of a frame, which alone starts
// with the reset of the physics poses; a frame with two steps is FixedStep(true) followed by
// FixedStep(false).
Journal FixedStep(bool first)
{
    Journal step;
    if (first)
        step.push_back("physics ResetInterpolation");
    Journal rest = {"audio fixed update", "FixedUpdate", "animation", "physics FixedStep", "delayed 1"};
    step.insert(step.end(), rest.begin(), rest.end());
    return step;
}

void Append(Journal& journal, const Journal& more)
{
    journal.insert(journal.end(), more.begin(), more.end());
}

// Two frames with every step's hook filled. The first frame presents nothing
// and runs two fixed steps (only the first resets the physics poses); the
// second presents the first, runs with a stopped time scale, re-enters the
// loop from a step (refused with an error, the frame goes on) and has a text
// field take the keyboard, which resets input at that frame's end.
TEST_F(PlayerLoopTest, TwoFramesRunEveryStepInOrder)
{
    // Declared inside the test so that it is built after SetUp created the managers and destroyed
    // before TearDown removes them.
    JournalBehaviour behaviour;
    SetTargetFrameRate(30);
    // Two entries are enough only because the nested call in the second frame is refused before
    // its time update; a third update would read past the end.
    s_World.fixedStepsPerFrame = {2, 1};
    s_World.timeScalePerFrame = {1.0f, 0.0f};
    s_World.renderFrameCount = 0x18000;  // low 16 bits 0x8000: stamped -32768
    InputEvent key;
    key.type = InputEvent::kKeyDown;
    key.character = 'k';
    GUIScript script;
    // This key accounts for the "OnGUI 8", "OnGUI 4" pair ahead of the first "Update". The second
    // frame has no queued event and lacks the pair.
    GetGUIManager().QueueEvent(key);
    // Puts a block in use so that the zero checked after the frame shows that the loop released
    // the temporary memory.
    GetTemporaryBlockAllocator().Allocate(64);

    Journal frame1 = {"cursor inside 1", "wait for 30 fps", "time update", "compressed streams", "preloading",
                      "visibility -32768", "render textures", "text meshes", "process input", "delayed 4"};
    Append(frame1, FixedStep(true));
    Append(frame1, FixedStep(false));
    Append(frame1, {"physics Interpolate", "OnGUI 8", "OnGUI 4", "Update", "delayed 2", "animation",
                    "physics AfterUpdate", "network NetworkUpdate", "master server NetworkUpdate", "LateUpdate",
                    "delayed 2", "audio update", "particles", "physics BeforeRendering", "renderers", "skinning",
                    "script messages", "Update", "offscreen cameras", "cameras", "clear text field", "OnGUI 8",
                    "OnGUI 7", "delayed 32", "scene deletions", "screen changes", "input next frame",
                    "preferences"});
    EXPECT_TRUE(PlayerLoop());
    EXPECT_EQ(frame1, s_Journal);
    EXPECT_EQ(0u, GetTemporaryBlockAllocator().GetLastBlockUsed());

    s_Journal.clear();
    s_World.reenterAt = "script messages";
    // The field takes the keyboard in the middle of the frame, but "reset input axes" is expected
    // only near its end, after "input next frame".
    s_World.textFieldTakesKeysAt = "LateUpdate";
    LogCapture log;
    // The frame count is now 0x18001, whose low 16 bits read as a signed number give -32767. The
    // "physics ZeroTimeScaleStep" line comes from this frame's time scale of 0.
    Journal frame2 = {"cursor inside 1", "present", "reset frame statistics", "wait for 30 fps", "time update",
                      "compressed streams", "preloading", "visibility -32767", "render textures", "text meshes",
                      "process input", "delayed 4", "physics ZeroTimeScaleStep"};
    // A stopped time scale does not suppress fixed steps by itself: the loop runs as many as the
    // stepFixedTime hook grants, here one.
    Append(frame2, FixedStep(true));
    Append(frame2, {"physics Interpolate", "Update", "delayed 2", "animation", "physics AfterUpdate",
                    "network NetworkUpdate", "master server NetworkUpdate", "LateUpdate", "delayed 2",
                    "audio update", "particles", "physics BeforeRendering", "renderers", "skinning",
                    "script messages", "Update", "offscreen cameras", "cameras", "clear text field", "OnGUI 8",
                    "OnGUI 7", "delayed 32", "scene deletions", "screen changes", "input next frame",
                    "reset input axes", "preferences"});
    EXPECT_TRUE(PlayerLoop());
    EXPECT_EQ(frame2, s_Journal);
    EXPECT_EQ(1, log.Count("PlayerLoop called recursively!"));
    // The refused nested call is the only error of the frame.
    EXPECT_EQ(1, log.CountOfType(LogType_Error));
}

// Keeps the order and the repeats of the journal and drops every line not in wanted, so a test can
// pin a few steps without listing the whole frame.
Journal OnlyLines(const Journal& journal, const Journal& wanted)
{
    Journal kept;
    for (const std::string& line : journal)
    {
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end())
            kept.push_back(line);
    }
    return kept;
}

// What draws or presents follows noDisplay; all rendering work follows performRendering.
TEST_F(PlayerLoopTest, DisplayAndRenderingFlagsSkipTheirSteps)
{
    struct FlagCase
    {
        bool noDisplay;
        bool performRendering;
        Journal secondFrame;
    };
    // Presenting depends on noDisplay alone, so "present" stays when performRendering is off. With
    // noDisplay set, the preparing steps such as "skinning" still run while the cameras do not.
    // "reset frame statistics" appears in all four cases.
    const FlagCase cases[] = {
        {false, true, {"cursor inside 1", "present", "reset frame statistics", "physics BeforeRendering", "skinning",
                       "offscreen cameras", "cameras", "OnGUI 7", "delayed 32", "scene deletions"}},
        {true, true, {"reset frame statistics", "physics BeforeRendering", "skinning", "delayed 32"}},
        {false, false, {"cursor inside 1", "present", "reset frame statistics"}},
        {true, false, {"reset frame statistics"}},
    };
    // Has to contain every line the cases expect, or OnlyLines would filter it out of the result.
    const Journal renderingLines = {"cursor inside 1", "present", "reset frame statistics", "physics BeforeRendering",
                                    "skinning", "offscreen cameras", "cameras", "OnGUI 7", "delayed 32",
                                    "scene deletions"};
    GUIScript script;
    for (const FlagCase& testCase : cases)
    {
        // Makes the next call a first frame again. Together with the frame index going back to -1,
        // this lets four cases of two frames each share the four entries from SetUp.
        ResetPlayerLoopState();
        s_World.frame = -1;
        PlayerLoop(testCase.noDisplay, testCase.performRendering);
        // The first frame has nothing to present yet, so only the second one is compared.
        s_Journal.clear();
        PlayerLoop(testCase.noDisplay, testCase.performRendering);
        EXPECT_EQ(testCase.secondFrame, OnlyLines(s_Journal, renderingLines))
            << "noDisplay " << testCase.noDisplay << ", performRendering " << testCase.performRendering;
    }
}

TEST_F(PlayerLoopTest, ATextFieldThatTakesTheKeyboardResetsInputOnlyAtTheEndOfThatFrame)
{
    JournalBehaviour behaviour;
    std::vector<int> resetsPerFrame;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Only the middle frame sets the flag, and it stays set afterwards because the
        // clearTextFieldInput hook merely writes a line. The 0 expected for the last frame thus
        // shows that a flag already set when the frame begins causes no reset.
        s_World.textFieldTakesKeysAt = frame == 1 ? "Update" : "";
        s_Journal.clear();
        PlayerLoop();
        resetsPerFrame.push_back(static_cast<int>(OnlyLines(s_Journal, {"reset input axes"}).size()));
    }
    EXPECT_EQ((std::vector<int>{0, 1, 0}), resetsPerFrame);
}

// Before any subsystem fills its hooks, a frame is the behaviour passes alone.
TEST_F(PlayerLoopTest, WithEmptyHooksAndNoManagersAFrameRunsTheBehaviourPasses)
{
    for (const Slot& slot : m_Slots)
        RemoveManager(slot.index);
    // Drops the hooks that SetUp filled, so the loop has to cope with both empty hooks and empty
    // manager slots.
    ResetPlayerLoopSeams();
    JournalBehaviour behaviour;
    EXPECT_TRUE(PlayerLoop());
    EXPECT_TRUE(PlayerLoop());
    // Three lines for each of the two frames. "FixedUpdate" is absent because no hook grants a
    // fixed step.
    EXPECT_EQ((Journal{"Update", "LateUpdate", "Update", "Update", "LateUpdate", "Update"}), s_Journal);
}

// ---- Frame rate -----------------------------------------------------------------

TEST_F(PlayerLoopTest, TargetFrameRateFollowsTheTargetTheVSyncCountAndTheCap)
{
    struct FrameRateCase
    {
        int target;
        int vSyncCount;
        int refreshRate;
        // False empties the quality settings slot, leaving the loop no object to ask for a vSync
        // count.
        bool qualitySettings;
        int expected;
    };
    // Without vSync the target counts, capped at 1000; a negative target also gives 1000, and 0
    // stays 0. With vSync the refresh rate divided by the count replaces the target: 100 / 3 gives
    // 33, rounded down, and 5000 / 1 is capped at 1000. Refresh rates of 0 and -5 count as 60, so
    // a count of 2 gives 30.
    const FrameRateCase cases[] = {
        {30, 0, 60, true, 30},
        {5000, 0, 60, true, 1000},
        {-1, 0, 60, true, 1000},
        {0, 0, 60, true, 0},
        {7, 2, 0, true, 30},
        {5000, 2, -5, true, 30},
        {30, 1, 60, true, 60},
        {-1, 3, 100, true, 33},
        {-1, 1, 5000, true, 1000},
        {30, 2, 0, false, 30},
    };
    for (const FrameRateCase& testCase : cases)
    {
        SetTargetFrameRate(testCase.target);
        s_World.vSyncCount = testCase.vSyncCount;
        s_World.refreshRate = testCase.refreshRate;
        SetManagerPtrInContext(ManagerContext::kQualitySettings, testCase.qualitySettings ? &m_QualitySettings : nullptr);
        // The getter returns the target just as it was set, so 5000 and -1 come back unchanged;
        // the limits apply only in CalculateTargetFrameRate.
        EXPECT_EQ(testCase.target, GetTargetFrameRate());
        EXPECT_EQ(testCase.expected, CalculateTargetFrameRate())
            << "target " << testCase.target << ", vSyncCount " << testCase.vSyncCount << ", refresh "
            << testCase.refreshRate;
    }
}

} // namespace
