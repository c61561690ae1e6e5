// The Tween component in the embedded runtime: scenarios of the test scripts
// (TweenScripts.cs) launched on real game objects, driven by frames of the
// time manager on an injected clock (0.25 s a frame), with the tweens'
// callbacks traced per frame.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Export/AudioBindings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Managed/Kits/Tween/TweenTestSupport.h"
#include "Tests/Runtime/Audio/RecordingAudioKit.h"

namespace
{

// "TweenReceiver.Stepped v" for each value.
std::string Steps(std::initializer_list<std::string> values)
{
    std::string steps;
    for (const std::string& value : values)
        steps += (steps.empty() ? "" : " ") + std::string("TweenReceiver.Stepped ") + value;
    return steps;
}

// ---- Core ---------------------------------------------------------------------------------------

using TweenCore = TweenTest;

TEST_F(TweenCore, AValueTweenStepsItsEasedProgressAndEndsExactlyOnItsEnd)
{
    GameObject* target = MakeGameObject("Dial");
    Call("ValueOutBack", {Managed(target)});
    EXPECT_EQ(1, Count());
    EXPECT_EQ("1: TweenReceiver.Began " + Steps({Eased(kTweenOutBack, 0, 10, 0)}) + " | 2: " +
                  Steps({Eased(kTweenOutBack, 0, 10, 0.25f)}) + " | 3: " + Steps({Eased(kTweenOutBack, 0, 10, 0.5f)}) +
                  " | 4: " + Steps({Eased(kTweenOutBack, 0, 10, 0.75f)}) + " | 5: " + Steps({"10"}) +
                  " TweenReceiver.Ended",
              Frames(5));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target)) << "gone by the end of the frame";
}

TEST_F(TweenCore, PingPongTurnsWithoutAJumpAndEndsOnTheStart)
{
    GameObject* target = MakeGameObject("Swing");
    Call("PingPong", {Managed(target)});
    // The next pass begins as the last ends (no delay), before that pass's end callback.
    EXPECT_EQ("1: TweenReceiver.Began " + Steps({"0"}) + " | 2: " + Steps({"5"}) + " | 3: " + Steps({"10"}) +
                  " TweenReceiver.Began TweenReceiver.Ended | 4: " + Steps({"10"}) + " | 5: " + Steps({"5"}) +
                  " | 6: " + Steps({"0"}) + " TweenReceiver.Began TweenReceiver.Ended",
              Frames(6));
    EXPECT_EQ(1, Count()) << "a looping tween never disposes itself";
}

TEST_F(TweenCore, LoopJumpsBackAndWaitsItsDelayBeforeEveryPass)
{
    GameObject* target = MakeGameObject("Pulse");
    Call("LoopWithDelay", {Managed(target)});
    // A wait's pass begins after that frame's Update, so its first step is the next frame's.
    EXPECT_EQ("1: | 2: | 3: TweenReceiver.Began | 4: " + Steps({"0"}) + " | 5: " + Steps({"5"}) + " | 6: " +
                  Steps({"10"}) + " TweenReceiver.Ended | 7: | 8: TweenReceiver.Began | 9: " + Steps({"0"}),
              Frames(9));
}

TEST_F(TweenCore, RealTimeTweensRunWhileTheTimeScaleIsZero)
{
    GameObject* realTime = MakeGameObject("RealTime");
    GameObject* gameTime = MakeGameObject("GameTime");
    float noDelay = 0.0f;
    MonoBoolean yes = 1, no = 0;
    Call("Realtime", {Managed(realTime), &yes, &noDelay});
    Call("Realtime", {Managed(gameTime), &no, &noDelay});
    m_Time->SetTimeScale(0.0f);
    // Real time counts from the pass's beginning, in the first frame's start pass.
    EXPECT_EQ("1: " + Steps({"0", "0"}) + " | 2: " + Steps({"0", "0"}) + " | 3: " + Steps({"2.5", "0"}) + " | 4: " +
                  Steps({"5", "0"}),
              Frames(4));
}

// The real time a pass counts starts with the pass, not when the component woke.
TEST_F(TweenCore, ARealTimeTweenAfterItsDelayDoesNotJumpByTheDelay)
{
    GameObject* target = MakeGameObject("Late");
    float delay = 0.5f;
    MonoBoolean yes = 1;
    Call("Realtime", {Managed(target), &yes, &delay});
    EXPECT_EQ("1: | 2: | 3: | 4: " + Steps({"0"}) + " | 5: " + Steps({"2.5"}), Frames(5));
}

TEST_F(TweenCore, APassWithoutLengthEndsOnItsEndValue)
{
    GameObject* target = MakeGameObject("Instant");
    Call("NoDuration", {Managed(target)});
    EXPECT_EQ("1: " + Steps({"0"}) + " | 2: " + Steps({"10"}) + " TweenReceiver.Ended", Frames(2));
}

TEST_F(TweenCore, EasingTextSelectsItsCurveInAnyCaseAndAnythingElseWarnsAndTakesTheDefault)
{
    struct Case
    {
        const char* text;
        bool asNumber;
        int curve;
        bool warns;
    } cases[] = {{"LINEAR", false, kTweenLinear, false},
                 {"easeoutback", false, kTweenOutBack, false},
                 {"linar", false, kTweenOutExpo, true},
                 {"", true, kTweenOutExpo, true}};
    for (const Case& each : cases)
    {
        GameObject* target = MakeGameObject(each.text);
        MonoBoolean asNumber = each.asNumber;
        LogCapture log;
        Call("Easing", {Managed(target), Text(each.text), &asNumber});
        EXPECT_EQ(each.warns ? 1 : 0, log.Count("the easing value is not an EasingCurve member")) << each.text;
        EXPECT_EQ("1: " + Steps({Eased(each.curve, 0, 10, 0)}) + " | 2: " + Steps({Eased(each.curve, 0, 10, 0.25f)}),
                  Frames(2))
            << each.text;
        Call("StopAll");
        Frame();
    }
}

TEST_F(TweenCore, UpperCaseKeysAreLowerCasedWhateverTheCulture)
{
    GameObject* target = MakeGameObject("Turkish");
    Call("TurkishKeys", {Managed(target)});
    EXPECT_EQ("1: TweenReceiver.Began " + Steps({"0"}) + " | 2: " + Steps({"10"}) + " TweenReceiver.Ended",
              Frames(2));
}

TEST_F(TweenCore, AnEndCallbackGoesToItsNamedReceiverWithItsParameter)
{
    GameObject* target = MakeGameObject("Sender");
    GameObject* receiver = MakeGameObject("Receiver");
    Call("OtherReceiver", {Managed(target), Managed(receiver)});
    EXPECT_EQ("1: " + Steps({"0"}) + " | 2: " + Steps({"10"}) + " TweenReceiver.EndedWith Receiver done", Frames(2));
}

// Mends: a callback that names no method stops the whole tween; a kind or
// mode no operation handles is refused at launch.
TEST_F(TweenCore, ABadCallbackOrAnUnknownKindLeavesNothingRunning)
{
    GameObject* target = MakeGameObject("Broken");
    LogCapture log;
    Call("NumberCallback", {Managed(target)});
    EXPECT_EQ("1:", Frames(1));
    EXPECT_EQ(1, log.Count("the onbegin callback must be the name of a method"));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target));

    for (auto kindAndMode : {std::make_pair("value", "vector4"), std::make_pair("spin", "to"),
                             std::make_pair("VALUE", "float")})
    {
        Call("UnknownKind", {Managed(target), Text(kindAndMode.first), Text(kindAndMode.second)});
        EXPECT_EQ(0, Count()) << kindAndMode.first;
        EXPECT_EQ(0, CountOn(target)) << kindAndMode.first;
    }
    EXPECT_EQ(3, log.Count("Tween: no tween of kind"));
}

// Mend: a receiver destroyed after the launch, or one that is no game
// object, counts as none; the tween's clock runs on and it ends on time.
TEST_F(TweenCore, ACallbackReceiverThatIsGoneCountsAsNone)
{
    const struct
    {
        const char* what;
        bool stepReceiverIsText;
        bool destroyStepReceiver;
        bool destroyEndReceiver;
        const char* trace;
    } cases[] = {
        {"the step receiver destroyed", false, true, false,
         "1: TweenReceiver.SteppedOn Step 0 | 2: | 3: | 4: | 5: TweenReceiver.EndedWith End done"},
        {"the end receiver destroyed", false, false, true,
         "1: TweenReceiver.SteppedOn Step 0 | 2: TweenReceiver.SteppedOn Step 2.5 | 3: TweenReceiver.SteppedOn "
         "Step 5 | 4: TweenReceiver.SteppedOn Step 7.5 | 5: TweenReceiver.SteppedOn Step 10"},
        {"the step receiver no game object", true, false, false,
         "1: | 2: | 3: | 4: | 5: TweenReceiver.EndedWith End done"},
    };
    for (const auto& testCase : cases)
    {
        GameObject* target = MakeGameObject("Sender");
        GameObject* stepReceiver = MakeGameObject("Step");
        GameObject* endReceiver = MakeGameObject("End");
        LogCapture log;
        Call("ElsewhereReceivers", {Managed(target), testCase.stepReceiverIsText ? Text("Step") : Managed(stepReceiver),
                                    Managed(endReceiver)});
        std::string trace = Frames(1);
        if (testCase.destroyStepReceiver)
            DestroyObjectHighLevel(stepReceiver);
        if (testCase.destroyEndReceiver)
            DestroyObjectHighLevel(endReceiver);
        for (int frame = 2; frame <= 5; ++frame)
        {
            std::string calls = Frame();
            trace += " | " + std::to_string(frame) + ":" + (calls.empty() ? "" : " " + calls);
        }
        EXPECT_EQ(trace, testCase.trace) << testCase.what;
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 0) << testCase.what;
        EXPECT_EQ(0, Count()) << testCase.what;
        Frames(1);
        EXPECT_EQ(0, CountOn(target)) << testCase.what;
    }
}

// A callback that destroys the tweened object ends the tween there: nothing
// after it touches the component or the object, and no table is left.
TEST_F(TweenCore, ACallbackDestroyingItsObjectEndsTheTweenQuietly)
{
    const struct
    {
        const char* callback;
        bool value;
        const char* trace;
    } cases[] = {
        {"onbegin", false, "1: TweenVanisher.Vanish | 2: | 3:"},
        {"onbegin", true, "1: TweenVanisher.Vanish | 2: | 3:"},
        {"onstep", false, "1: TweenVanisher.Vanish | 2: | 3:"},
        {"onend", false, "1: | 2: | 3: TweenVanisher.Vanish"},
        {"onstep", true, "1: TweenVanisher.Vanish | 2: | 3:"},
    };
    for (const auto& testCase : cases)
    {
        GameObject* target = MakeGameObject("Vanishing");
        MonoBoolean value = testCase.value ? 1 : 0;
        LogCapture log;
        Call("Vanishing", {Managed(target), Text(testCase.callback), &value});
        EXPECT_EQ(testCase.trace, Frames(3)) << testCase.callback << (testCase.value ? " value" : " move");
        EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 0)
            << testCase.callback << (testCase.value ? " value" : " move");
        EXPECT_EQ(0, Count()) << testCase.callback;
    }
}

// An endless delay never begins the pass, and the tween waits on, counted.
TEST_F(TweenCore, AnEndlessDelayNeverBegins)
{
    GameObject* target = MakeGameObject("Waiting");
    LogCapture log;
    Call("EndlessDelay", {Managed(target)});
    std::string trace = Frames(12);
    EXPECT_EQ(std::string::npos, trace.find("Began")) << trace;
    EXPECT_EQ(log.CountOfType(LogType_Error) + log.CountOfType(LogType_Exception), 0);
    EXPECT_EQ(1, Count());
}

// Mend: each component takes the table launched for it, not the newest of its object.
TEST_F(TweenCore, TwoTweensLaunchedOnAnInactiveObjectKeepTheirOwnTables)
{
    GameObject* target = MakeGameObject("Sleeping");
    target->Deactivate(kNormalDeactivate);
    Call("TwoOnInactive", {Managed(target)});
    EXPECT_EQ("1:", Frames(1));
    target->Activate();
    EXPECT_EQ("1: " + Steps({"0", "0"}) + " | 2: " + Steps({"20"}) + " TweenReceiver.Ended " + Steps({"30"}) +
                  " TweenReceiver.Ended",
              Frames(2));
}

// A Tween only runs the table Launch hands it.
TEST_F(TweenCore, ATweenAddedByNameAloneRemovesItself)
{
    GameObject* target = MakeGameObject("Stray");
    LogCapture log;
    Call("AddedByName", {Managed(target)});
    EXPECT_EQ(1, log.Count("a Tween component runs only when Tween.Launch adds it"));
    Frames(1);
    EXPECT_EQ(0, CountOn(target));
    EXPECT_EQ(0, Count());
}

// A copy of a running tween has the original's stored fields but not the
// table Launch handed it: it starts stopped and removes itself, so nothing
// steps it without its table (whatever pass it first meets).
TEST_F(TweenCore, ACopyOfARunningTweenIsStoppedAndRemovesItself)
{
    GameObject* target = MakeGameObject("Copied");
    Call("ValueOutBack", {Managed(target)});
    Frames(2);
    LogCapture log;
    EXPECT_FALSE(*static_cast<MonoBoolean*>(mono_object_unbox(Call("CopyRuns", {Managed(target)}))));
    Frames(2);
    EXPECT_EQ(1, log.Count("a Tween component runs only when Tween.Launch adds it"));
    EXPECT_EQ(0, log.CountOfType(LogType_Exception));
    EXPECT_EQ(1, Count());
}

// Mend: a tween destroyed from outside leaves no table; tables of destroyed objects are dropped.
TEST_F(TweenCore, DestroyedTweensAndObjectsLeaveNoTables)
{
    GameObject* target = MakeGameObject("Destroyed");
    MonoBoolean no = 0;
    float noDelay = 0.0f;
    Call("Realtime", {Managed(target), &no, &noDelay});
    EXPECT_EQ(1, Count());
    Call("DestroyTweens", {Managed(target)});
    Frame();
    EXPECT_EQ(0, Count());

    GameObject* gone = MakeGameObject("Gone");
    MonoObject* managedGone = ObjectToMonoObject(gone);
    DestroyObjectHighLevel(gone);
    Call("AddOrphanTable", {managedGone});
    Call("PauseAll");
    EXPECT_EQ(0, Count());
}

// ---- Kinds --------------------------------------------------------------------------------------

using TweenKinds = TweenTest;

// The first of GUITexture, GUIText, renderer and light takes the colour; a
// renderer's materials each fade from their own colour.
TEST_F(TweenKinds, ColourTweensPickTheirTargetInOrderAndFadeEveryMaterial)
{
    GameObject* both = MakeGameObject("Both");
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(*both, "GUITexture", &error)) << error;
    MeshRenderer* bothRenderer = static_cast<MeshRenderer*>(AddComponentByName(*both, "MeshRenderer", &error));
    ASSERT_NE(nullptr, bothRenderer) << error;
    Material* untouched = m_Made.Produce<Material>();
    untouched->Reset();
    bothRenderer->SetMaterial(untouched, 0);
    Call("ColorToGreen", {Managed(both)});
    Frames(2);
    EXPECT_EQ("0,1,0,1", String(Call("GUITextureColor", {Managed(both)})));
    EXPECT_EQ(untouched, bothRenderer->GetMaterial(0)) << "the renderer's materials were never fetched";

    const char* launches[] = {"BlueAllOver", "RedTo"};
    const char* expected[] = {"0,0,1,1 | 0,0,1,1 | 0,0,1,1",
                              "1,0.2,0.25,1 | 1,0.4,0.25,1 | 1,0.6,0.25,1"};
    for (int i = 0; i < 2; ++i)
    {
        GameObject* painted = MakeGameObject("Painted");
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(*painted, "MeshRenderer", &error));
        ASSERT_NE(nullptr, renderer) << error;
        renderer->SetMaterialCount(3);
        for (int slot = 0; slot < 3; ++slot)
        {
            Material* material = m_Made.Produce<Material>();
            material->Reset();
            renderer->SetMaterial(material, slot);
        }
        Call("PaintMaterials", {Managed(painted)});
        Call(launches[i], {Managed(painted)});
        Frames(2);
        EXPECT_EQ(expected[i], String(Call("MaterialColors", {Managed(painted)}))) << launches[i];
    }
}

// A renderer that lost materials during the tween has only those it still has written.
TEST_F(TweenKinds, AColourTweenWritesOnlyTheMaterialsTheRendererStillHas)
{
    GameObject* painted = MakeGameObject("Shrinking");
    std::string error;
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(*painted, "MeshRenderer", &error));
    ASSERT_NE(nullptr, renderer) << error;
    renderer->SetMaterialCount(3);
    for (int slot = 0; slot < 3; ++slot)
    {
        Material* material = m_Made.Produce<Material>();
        material->Reset();
        renderer->SetMaterial(material, slot);
    }
    Call("PaintMaterials", {Managed(painted)});
    Call("BlueAllOver", {Managed(painted)});
    Frames(1);
    renderer->SetMaterialCount(1);
    LogCapture log;
    Frames(2);
    EXPECT_EQ(0u, log.Size()) << "no step failed";
    EXPECT_EQ("0,0,1,1", String(Call("MaterialColors", {Managed(painted)})));
}

TEST_F(TweenKinds, QuantityWinsOverAlphaWhichWinsOverTheColoursOwn)
{
    const char* expected[] = {"0.5,0.5,0.5,0.5", "0.25,G,B,0.3", "0.5,0.5,0.5,0.2"};
    for (int keys = 0; keys < 3; ++keys)
    {
        GameObject* target = MakeGameObject("Lamp");
        std::string error;
        ASSERT_NE(nullptr, AddComponentByName(*target, "Light", &error)) << error;
        std::string before = String(Call("LightColor", {Managed(target)}));
        Call("Alphas", {Managed(target), &keys});
        Frames(2);
        std::string wanted = expected[keys];
        if (keys == 1)
        {
            // Green and blue stay the light's own.
            size_t first = before.find(','), second = before.find(',', first + 1), third = before.find(',', second + 1);
            wanted = "0.25," + before.substr(first + 1, third - first - 1) + ",0.3";
        }
        EXPECT_EQ(wanted, String(Call("LightColor", {Managed(target)}))) << keys;
    }
}

// Mends: a preparation that fails on a value of the wrong type, or refuses a
// speed of 0, ends the tween before any step, with the error logged.
TEST_F(TweenKinds, APreparationThatFailsEndsTheTweenBeforeAnyStep)
{
    GameObject* target = MakeGameObject("Failing");
    LogCapture log;
    Call("WrongType", {Managed(target)});
    Call("ZeroSpeed", {Managed(target)});
    EXPECT_EQ("1: | 2:", Frames(2));
    EXPECT_EQ(1, log.Count("the value tween on \"Failing\" cannot start: Specified cast is not valid"));
    EXPECT_EQ(1, log.Count("speed must be above 0"));
    EXPECT_EQ(0, Count());
    EXPECT_EQ(0, CountOn(target));
}

class TweenAudio : public TweenTest
{
protected:
    void SetUp() override
    {
        TweenTest::SetUp();
        AudioManager::SetKitFactory([this]() -> std::unique_ptr<AudioKit> {
            m_Kit = new RecordingAudioKit;
            m_Kit->soundLengthMs = 1000;
            return std::unique_ptr<AudioKit>(m_Kit);
        });
        m_Audio = static_cast<AudioManager*>(m_Made.Produce(ClassID(AudioManager)));
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Audio);
        m_Audio->AwakeFromLoad(kAwakeFromMainThreadLoad);
        SetScriptAudioCalls(&GetAudioScriptCallTable());
        m_Clip = static_cast<AudioClip*>(m_Made.Produce(ClassID(AudioClip)));
        m_Clip->m_Type = kAudioTypeWAV;
        m_Clip->SetAudioData(std::vector<uint8_t>(64, 7));
        ASSERT_TRUE(m_Clip->LoadSound());
    }

    void TearDown() override
    {
        SetScriptAudioCalls(nullptr);
        TweenTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        AudioManager::SetKitFactory(nullptr);
    }

    AudioSource* AddSource(GameObject* target)
    {
        std::string error;
        Component* source = AddComponent(*target, ClassID(AudioSource), nullptr, &error);
        EXPECT_NE(nullptr, source) << error;
        return static_cast<AudioSource*>(source);
    }

    RecordingAudioKit* m_Kit = nullptr;
    AudioManager* m_Audio = nullptr;
    AudioClip* m_Clip = nullptr;
};

TEST_F(TweenAudio, AnAudioTweenEasesVolumeAndPitchOrNeedsASource)
{
    GameObject* target = MakeGameObject("Speaker");
    AddSource(target);
    Call("AudioTo", {Managed(target)});
    Frames(2);
    EXPECT_EQ("0.75 1.5", String(Call("AudioState", {Managed(target)})));
    Frames(1);
    EXPECT_EQ("0.5 2", String(Call("AudioState", {Managed(target)})));

    GameObject* silent = MakeGameObject("Silent");
    LogCapture log;
    Call("AudioTo", {Managed(silent)});
    Frames(1);
    EXPECT_EQ(1, log.Count("the object has no audio source and the table names none"));
    EXPECT_EQ(0, CountOn(silent));
}

// A one-shot plays its clip once and lasts the clip's length over its pitch.
TEST_F(TweenAudio, AOneShotAtPitchTwoLastsHalfItsClip)
{
    GameObject* target = MakeGameObject("Shot");
    AudioSource* source = AddSource(target);
    float pitch = 2.0f;
    Call("OneShot", {Managed(target), ObjectToMonoObject(m_Clip), &pitch});
    EXPECT_EQ("1: | 2: | 3: TweenReceiver.Ended", Frames(3));
    EXPECT_EQ(1u, source->GetOneShots().size());
    EXPECT_EQ(0, CountOn(target));

    // Mend: an identical table launched while the first runs removes itself before it prepares, so
    // the clip does not play twice.
    Call("OneShot", {Managed(target), ObjectToMonoObject(m_Clip), &pitch});
    Frames(1);
    Call("OneShot", {Managed(target), ObjectToMonoObject(m_Clip), &pitch});
    Frames(1);
    EXPECT_EQ(2u, source->GetOneShots().size()) << "the shot above and the first of these two";
    EXPECT_EQ(1, Count());
    Frames(2);

    // Refused: pitch 0 (an endless tween), and no clip at all.
    LogCapture log;
    float zero = 0.0f;
    Call("OneShot", {Managed(target), ObjectToMonoObject(m_Clip), &zero});
    Call("OneShot", {Managed(target), nullptr, &pitch});
    EXPECT_EQ("1:", Frames(1));
    EXPECT_EQ(1, log.Count("a one-shot's pitch must be above 0"));
    EXPECT_EQ(1, log.Count("a one-shot needs a clip"));
    EXPECT_EQ(0, Count());
}

// Steady steps allocate only what the kinds force: a box for the value a value
// tween hands its callback, and the renderer's new material array; light and
// audio steps nothing.
TEST_F(TweenAudio, SteadyStepsAllocateOnlyTheValueBoxAndTheMaterialArray)
{
    GameObject* value = MakeGameObject("Value");
    GameObject* lamp = MakeGameObject("Lamp");
    GameObject* speaker = MakeGameObject("Speaker");
    GameObject* painted = MakeGameObject("Painted");
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(*lamp, "Light", &error)) << error;
    AddSource(speaker);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponentByName(*painted, "MeshRenderer", &error));
    ASSERT_NE(nullptr, renderer) << error;
    Material* material = m_Made.Produce<Material>();
    material->Reset();
    renderer->SetMaterial(material, 0);
    Call("SteadyKinds", {Managed(value), Managed(lamp), Managed(speaker), Managed(painted)});
    for (int i = 0; i < 3; ++i)
        RunFrame();
    EXPECT_EQ((std::map<std::string, int>{{"KestromEngine.Material[]", 4}, {"System.Single", 4}}), AllocationsOverFrames(4));
    EXPECT_EQ(4, Count()) << "all four still run";
}

// A light's colour tweens: an identical table removes itself, another colour
// replaces the running one, and a value tween ahead of them stops the check.
TEST_F(TweenKinds, ColourTweensOnALightSettleTheirConflicts)
{
    GameObject* target = MakeGameObject("Lamp");
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(*target, "Light", &error)) << error;
    float red[] = {1, 0, 0, 1}, blue[] = {0, 0, 1, 1};
    Call("LightTo", {Managed(target), red});
    Frames(2);
    Call("LightTo", {Managed(target), red});
    Frames(1);
    EXPECT_EQ(1, Count()) << "the identical one removed itself";
    EXPECT_EQ(1, CountOn(target));
    Call("LightTo", {Managed(target), blue});
    Frames(1);
    EXPECT_EQ(1, CountOn(target)) << "the new colour replaced the running one";
    Frames(6);
    EXPECT_EQ("0,0,1,1", String(Call("LightColor", {Managed(target)})));
    EXPECT_EQ(0, CountOn(target));

    GameObject* guarded = MakeGameObject("Guarded");
    ASSERT_NE(nullptr, AddComponentByName(*guarded, "Light", &error)) << error;
    Call("LightAndValue", {Managed(guarded)});
    Frames(1);
    Call("LightTo", {Managed(guarded), blue});
    Frames(1);
    EXPECT_EQ(3, CountOn(guarded)) << "the value tween comes first and stops the check";
}

// ---- Control ------------------------------------------------------------------------------------

using TweenControl = TweenTest;

TEST_F(TweenControl, FiltersAreCaseInsensitivePrefixesOfKindAndMode)
{
    GameObject* target = MakeGameObject("Filtered");
    std::string error;
    ASSERT_NE(nullptr, AddComponentByName(*target, "Light", &error)) << error;
    Call("LightAndValue", {Managed(target)});
    for (auto filterAndCount : {std::make_pair("value", 1), std::make_pair("VALUEfloat", 1),
                                std::make_pair("color", 1), std::make_pair("", 2),
                                std::make_pair("valuefloatandmore", 0)})
        EXPECT_EQ(filterAndCount.second, Int(Call("CountKind", {Text(filterAndCount.first)}))) << filterAndCount.first;
    Call("StopFiltered", {Managed(target), Text("VALUEfloat")});
    EXPECT_EQ(0, Int(Call("CountKind", {Text("value")})));
    EXPECT_EQ(1, Int(Call("CountKind", {Text("color")})));

    LogCapture log;
    EXPECT_EQ("0 0", String(Call("NullFilter", {Managed(target)})));
    EXPECT_EQ(4, log.Count("a kind filter may not be null"));
    EXPECT_EQ(1, Count());
}

// Mend: a second pause keeps what was left at the first; the delay itself is kept for later passes.
TEST_F(TweenControl, APauseInTheDelayLeavesTheRestOfItForTheResume)
{
    GameObject* target = MakeGameObject("Waiting");
    float delay = 2.0f;
    MonoBoolean once = 0;
    Call("Delayed", {Managed(target), &delay, &once});
    Frames(3); // the wait began at the first frame: 0.5 s of it are gone
    Call("Pause", {Managed(target)});
    Frames(1);
    Call("PauseAll");
    EXPECT_EQ(1, CountOn(target)) << "a paused tween is counted";
    EXPECT_EQ(1, Count());
    Frames(1);
    Call("Resume", {Managed(target)});
    EXPECT_EQ("1: | 2: | 3: | 4: | 5: | 6: TweenReceiver.Began | 7: " + Steps({"0"}), Frames(7));
}

// Mend: a pause stops the wait between loop passes too, and the resume begins that pass once.
TEST_F(TweenControl, APauseBetweenLoopPassesBeginsTheNextPassOnceAfterTheResume)
{
    GameObject* target = MakeGameObject("Looping");
    float delay = 0.5f;
    MonoBoolean loop = 1;
    EXPECT_EQ("1: | 2: | 3: TweenReceiver.Began | 4: " + Steps({"0"}) + " | 5: " + Steps({"10"}) +
                  " TweenReceiver.Ended | 6:",
              (Call("Delayed", {Managed(target), &delay, &loop}), Frames(6)));
    Call("Pause", {Managed(target)});
    EXPECT_EQ("1: | 2:", Frames(2));
    Call("Resume", {Managed(target)});
    EXPECT_EQ("1: TweenReceiver.Began | 2: " + Steps({"0"}) + " | 3: " + Steps({"10"}) + " TweenReceiver.Ended",
              Frames(3));
}

TEST_F(TweenControl, ChildrenAreReachedDepthFirstOnlyWhenAsked)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    GameObject* grandchild = MakeGameObject("Grandchild");
    Call("Parent", {Managed(child), Managed(parent)});
    Call("Parent", {Managed(grandchild), Managed(child)});
    float delay = 1.0f;
    MonoBoolean once = 0;
    Call("Delayed", {Managed(grandchild), &delay, &once});
    MonoBoolean withChildren = 0;
    Call("StopChildren", {Managed(parent), &withChildren});
    EXPECT_EQ(1, Count());
    withChildren = 1;
    Call("StopChildren", {Managed(parent), &withChildren});
    EXPECT_EQ(0, Count());
    Frames(1);
    EXPECT_EQ(0, CountOn(grandchild));
}

TEST_F(TweenControl, StoppingEverythingEmptiesTheRunningList)
{
    GameObject* first = MakeGameObject("First");
    GameObject* second = MakeGameObject("Second");
    float delay = 1.0f;
    MonoBoolean once = 0;
    Call("Delayed", {Managed(first), &delay, &once});
    Call("Delayed", {Managed(first), &delay, &once});
    Call("Delayed", {Managed(second), &delay, &once});
    Call("StopKind", {Text("value")});
    EXPECT_EQ(0, Count());
    Call("Delayed", {Managed(second), &delay, &once});
    Call("StopAll");
    EXPECT_EQ(0, Count());
    EXPECT_EQ("1:", Frames(1));
    EXPECT_EQ(0, CountOn(first) + CountOn(second));
}

} // namespace
