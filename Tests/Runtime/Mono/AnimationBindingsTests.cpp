// The animation internal calls and managed animation classes, driven from
// the test scripts, and clip events delivered to script components: the
// parameter kinds, the signature error, coroutines, the borrowed event, and
// handlers that destroy what is animating them.

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Export/RegisterInternalCalls.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/DeferredRelease.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/SlideClipSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// The animation classes join the engine's before the program's runtime starts it.
class AnimationClassesEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { RegisterAnimationClasses(); }
};
::testing::Environment* const s_AnimationClasses =
    ::testing::AddGlobalTestEnvironment(new AnimationClassesEnvironment);

class TestClock : public GameClock
{
public:
    double GetCurTime() const override { return now; }
    int GetFrameCount() const override { return frame; }
    double now = 0.0;
    int frame = 0;
};

class AnimationScript : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        ScriptingTestRuntime::Get().LoadedManager();
        AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
        SetGameClock(&m_Clock);
        m_Root = MakeGameObject("Root");
        m_Animation = static_cast<Animation*>(AddComponentAndLogFailure(*m_Root, ClassID(Animation)));
    }
    void TearDown() override
    {
        ScriptComponentTest::TearDown();
        // The curves and events the scripts made let go of their records in
        // their finalizers, and the main thread's pass frees them.
        ScriptingTestRuntime::Get().InvokeTestMethod("NullLoops", "Collect", nullptr);
        ReleaseDeferredRecords();
        AnimationClip::SetClipChangeCallback(nullptr);
        SetGameClock(nullptr);
    }

    // A one-second clip: the root's x from 0 to 1, and the events given.
    AnimationClip* MakeClip(const char* name, std::initializer_list<AnimationEvent> events = {})
    {
        return MakeSlideClip(m_Made, name, events);
    }
    static AnimationEvent Event(float time, const char* functionName)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = functionName;
        return event;
    }
    void UseClips(std::initializer_list<AnimationClip*> clips)
    {
        std::vector<PPtr<AnimationClip>> references(clips.begin(), clips.end());
        m_Animation->SetClips(references);
    }
    MonoBehaviour& AddScriptTo(GameObject& gameObject, const char* className)
    {
        std::string error;
        Component* component = AddComponent(gameObject, ClassID(MonoBehaviour), MakeScript(className), &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<MonoBehaviour*>(component);
    }
    // Plays the clip on the root and advances the component by seconds.
    void PlayAndAdvance(const char* clip, double seconds)
    {
        m_Animation->Play(clip, 0);
        m_Clock.now += seconds;
        m_Animation->UpdateAnimation(m_Clock.now);
    }

    // One event at 0.1 s of the clip "walk", played 0.2 s to a new EventReceiver
    // on the root: the calls it recorded.
    std::string DeliverOneEvent(const char* handler, AnimationClip*& clip)
    {
        clip = MakeClip("walk", {Event(0.1f, handler)});
        UseClips({clip});
        AddScriptTo(*m_Root, "EventReceiver");
        TakeCalls();
        PlayAndAdvance("walk", 0.2);
        return TakeCalls();
    }

    // A curve from 0 to 2 over a second on the script's field; the curve back.
    static AnimationCurve AddFieldCurve(AnimationClip& clip, MonoBehaviour& script, const char* attribute)
    {
        AnimationClip::FloatCurve curve;
        curve.attribute = attribute;
        curve.classID = ClassID(MonoBehaviour);
        curve.script = script.GetScript();
        const Keyframe keys[2] = {Keyframe(0.0f, 0.0f), Keyframe(1.0f, 2.0f)};
        curve.curve.SetKeys(keys, 2);
        clip.GetFloatCurves().push_back(curve);
        return curve.curve;
    }

    static MonoObject* Wrap(Object* object) { return ObjectToMonoObject(object); }
    MonoObject* CallObject(const char* method, std::initializer_list<void*> arguments)
    {
        std::vector<void*> list(arguments);
        return ScriptingTestRuntime::Get().InvokeTestMethod("AnimationCalls", method,
                                                            list.empty() ? nullptr : list.data());
    }
    std::string Call(const char* method, std::initializer_list<void*> arguments)
    {
        MonoObject* result = CallObject(method, arguments);
        return result != nullptr ? MonoStringToCpp(reinterpret_cast<MonoString*>(result)) : std::string();
    }

    TestClock m_Clock;
    GameObject* m_Root = nullptr;
    Animation* m_Animation = nullptr;
};

// The 38 calls, by class; every one is bound to a managed member.
TEST_F(AnimationScript, EachAnimationClassRegistersItsCallsAndEachBinds)
{
    const std::pair<const char*, std::vector<std::string>> kExpected[] = {
        {"Animation", {"Play", "CrossFade", "Blend", "CrossFadeQueued", "IsPlaying", "GetClipCount", "GetState",
                       "GetStateAtIndex", "GetStateCount"}},
        {"AnimationClip", {"AddEvent"}},
        {"AnimationCurve", {"Init", "Cleanup", "Evaluate", "AddKey", "INTERNAL_CALL_AddKey_Internal",
                            "INTERNAL_CALL_MoveKey", "RemoveKey", "get_length", "SetKeys", "GetKey_Internal", "GetKeys",
                            "SmoothTangents", "get_preWrapMode", "set_preWrapMode", "get_postWrapMode",
                            "set_postWrapMode"}},
        {"AnimationEvent", {".ctor", "Destroy", "set_time", "set_functionName", "set_stringParameter"}},
        {"AnimationState", {"get_name", "get_clip", "get_length", "set_speed", "get_time", "set_time", "set_wrapMode"}},
    };
    MonoImage* engine = mono_class_get_image(ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses().object);
    size_t total = 0;
    for (const auto& entry : kExpected)
    {
        const std::string prefix = std::string("KestromEngine.") + entry.first + "::";
        std::vector<std::string> registered;
        for (const char* name : GetRegisteredInternalCallNames())
            if (std::string(name).compare(0, prefix.size(), prefix) == 0)
                registered.push_back(std::string(name).substr(prefix.size()));
        EXPECT_EQ(entry.second, registered) << entry.first;
        total += registered.size();
        MonoClass* klass = mono_class_from_name(engine, "KestromEngine", entry.first);
        ASSERT_NE(nullptr, klass) << entry.first;
        for (const std::string& member : entry.second)
            EXPECT_NE(nullptr, mono_class_get_method_from_name(klass, member.c_str(), -1)) << entry.first << "::" << member;
    }
    EXPECT_EQ(38u, total);
}

uint32_t FieldOffset(MonoClass* klass, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(klass, name);
    return field != nullptr ? mono_field_get_offset(field) : 0;
}

// The record word of every holder follows the object header: the engine
// clears a state's holder there (ReleaseTrackedReference) without the runtime.
TEST_F(AnimationScript, RecordHoldersKeepTheirRecordRightAfterTheHeader)
{
    const CommonScriptingClasses& common = ScriptingTestRuntime::Get().LoadedManager().GetCommonClasses();
    const uint32_t header = 2 * sizeof(void*);
    EXPECT_EQ(header, FieldOffset(common.animationState, "ptr"));
    EXPECT_EQ(header, FieldOffset(common.animationCurve, "ptr"));
    EXPECT_EQ(header, FieldOffset(common.animationEvent, "ptr"));
    EXPECT_EQ(header + sizeof(void*), FieldOffset(common.animationEvent, "source"));
    EXPECT_EQ(16, mono_class_value_size(common.keyframe, nullptr));
}

TEST_F(AnimationScript, PlaybackCallsBuildStatesAndAnswerByName)
{
    UseClips({MakeClip("walk"), MakeClip("run")});
    LogCapture log;
    EXPECT_EQ("clips:2 count:2 low:KestromException 'Animation State out of bounds!' "
              "high:KestromException 'Animation State out of bounds!' names:walk/run/ unknown:True,null,null "
              "play:True,True,False walk:0.25,1,walk,True queued:run - Queued Clone,False",
              Call("Playback", {Wrap(m_Animation)}));
    EXPECT_TRUE(log.Contains("The animation state fly could not be played because it couldn't be found!"));
}

TEST_F(AnimationScript, EnumerationFollowsTheCurrentStateCountAndStartsAgainAfterReset)
{
    UseClips({MakeClip("walk"), MakeClip("run")});
    EXPECT_EQ("walk/run/walk - Queued Clone/ again:walk", Call("EnumerateWhileRemoving", {Wrap(m_Animation)}));
}

TEST_F(AnimationScript, AStateRemovedUnderItsHolderRaisesNullReference)
{
    UseClips({MakeClip("walk"), MakeClip("run")});
    MonoObject* holder = CallObject("StateOf", {Wrap(m_Animation), CreateMonoString("walk")});
    ASSERT_NE(nullptr, holder);
    EXPECT_EQ(holder, CallObject("StateOf", {Wrap(m_Animation), CreateMonoString("walk")}));
    EXPECT_EQ("walk set False", Call("UseState", {holder}));
    m_Animation->RemoveClip("walk");
    EXPECT_EQ("NullReferenceException '' "
              "NullReferenceException '' True",
              Call("UseState", {holder}));
}

TEST_F(AnimationScript, CurveCallsKeepKeysSortedAndCheckIndexes)
{
    EXPECT_EQ("sorted:[0:0 1:10 2:20] taken:-1,3 added:1,4 whole:4,-1 moved:3,[0.5:5 1:10 2:20 2.5:25 3:30] "
              "removed:[1:10 2:20 2.5:25 3:30] index:IndexOutOfRangeException '',IndexOutOfRangeException '',"
              "IndexOutOfRangeException '',IndexOutOfRangeException '',IndexOutOfRangeException '' key:2,20 "
              "wraps:8/8,8/8,2/2,4/4,8/8, empty:0,0 loop:0.25 linear:Infinity,Infinity ease:2,0,0",
              Call("Curves", {}));
}

TEST_F(AnimationScript, NonFiniteKeyTimesAreRefusedAndACleanedCurveRaises)
{
    LogCapture log;
    EXPECT_EQ("kept:[0:0] add:-1,-1,-1,[0:0] second:ok after:NullReferenceException '',NullReferenceException '',"
              "NullReferenceException ''",
              Call("CurveMends", {}));
    // Two keys of the array, then AddKey twice and MoveKey.
    EXPECT_EQ(5, log.Count("is not finite: the key is left out"));
}

TEST_F(AnimationScript, ScriptEventsAreCopiedIntoTheClipAndRaiseOnceDestroyed)
{
    AnimationClip* clip = MakeClip("walk", {Event(0.5f, "Earlier")});
    EXPECT_EQ("added null:NullReferenceException 'Animation Event is out of scope' destroyed:NullReferenceException "
              "'Animation Event is out of scope',NullReferenceException 'Animation Event is out of scope'",
              Call("Events", {Wrap(clip)}));
    ASSERT_EQ(2u, clip->GetEvents().size());
    EXPECT_EQ("Earlier", clip->GetEvents()[0].functionName);
    EXPECT_EQ("OnInt", clip->GetEvents()[1].functionName);
    EXPECT_EQ("text", clip->GetEvents()[1].data);
}

// ---- Event delivery ----------------------------------------------------------------------------

TEST_F(AnimationScript, HandlersReceiveTheParameterOfTheirKind)
{
    AnimationEvent withInt = Event(0.1f, "OnInt");
    withInt.intParameter = 7;
    AnimationEvent withFloat = Event(0.2f, "OnFloat");
    withFloat.floatParameter = 2.5f;
    AnimationEvent withString = Event(0.3f, "OnString");
    withString.data = "hello";
    AnimationEvent withEnum = Event(0.4f, "OnEnum");
    withEnum.intParameter = 1;
    AnimationEvent withObject = Event(0.5f, "OnObject");
    withObject.objectReferenceParameter = m_Root->QueryComponent<Transform>();
    AnimationEvent withWrongObject = Event(0.6f, "OnObject");
    withWrongObject.objectReferenceParameter = m_Animation;
    UseClips({MakeClip("walk", {Event(0.05f, "OnNothing"), withInt, withFloat, withString, withEnum, withObject,
                                withWrongObject, Event(0.7f, "Missing")})});
    AddScriptTo(*m_Root, "EventReceiver");
    AddScriptTo(*m_Root, "SecondReceiver");
    TakeCalls();
    PlayAndAdvance("walk", 0.9);
    EXPECT_EQ("EventReceiver.OnNothing EventReceiver.OnInt:7 SecondReceiver.OnInt:7 EventReceiver.OnFloat:2.5 "
              "EventReceiver.OnString:hello EventReceiver.OnEnum:Step EventReceiver.OnObject:Root "
              "EventReceiver.OnObject:null",
              TakeCalls());
}

TEST_F(AnimationScript, UnsupportedSignaturesAndExceptionsAreLoggedAndDeliveryGoesOn)
{
    UseClips({MakeClip("walk", {Event(0.1f, "OnTwo"), Event(0.2f, "OnDouble"), Event(0.3f, "OnThrow"),
                                Event(0.4f, "OnNothing")})});
    AddScriptTo(*m_Root, "EventReceiver");
    TakeCalls();
    LogCapture log;
    PlayAndAdvance("walk", 0.5);
    EXPECT_EQ("EventReceiver.OnThrow EventReceiver.OnNothing", TakeCalls());
    const char* const kFailed = "Failed to call AnimationEvent %s of class EventReceiver.\nThe function must have either "
                                "0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and "
                                "AnimationEvent.";
    EXPECT_EQ(1, log.Count(FormatString(kFailed, "OnTwo")));
    EXPECT_EQ(1, log.Count(FormatString(kFailed, "OnDouble")));
    EXPECT_TRUE(log.Contains("handler failed"));
}

TEST_F(AnimationScript, TheLentEventMayNotBeChangedAndIsOutOfScopeAfterTheCall)
{
    AnimationClip* clip = nullptr;
    EXPECT_EQ("EventReceiver.OnEvent:KestromException 'AnimationEvents sent by an Animation Event callback may not "
              "modify the AnimationEvent data'",
              DeliverOneEvent("OnEvent", clip));
    MonoClass* receiverClass = mono_class_from_name(ScriptingTestRuntime::Get().TestScriptsImage(), "ScriptingTests",
                                                    "EventReceiver");
    MonoObject* kept = nullptr;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), receiverClass),
                                mono_class_get_field_from_name(receiverClass, "s_Kept"), &kept);
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("NullReferenceException 'Animation Event is out of scope'", Call("AddEventTo", {Wrap(clip), kept}));
}

// The lent event's record is the engine's: a handler calling its finalizer's
// release or its constructor by reflection neither frees nor replaces it (the
// release freed the engine's event on its stack).
TEST_F(AnimationScript, AHandlerReleasingItsLentEventByReflectionFreesNothing)
{
    AnimationClip* clip = nullptr;
    EXPECT_EQ("EventReceiver.OnReleaseLent:KestromException", DeliverOneEvent("OnReleaseLent", clip));
}

TEST_F(AnimationScript, AnInactiveGameObjectReceivesNothingAndARoutineRunsAsCoroutine)
{
    UseClips({MakeClip("walk", {Event(0.1f, "OnNothing"), Event(0.3f, "OnRoutine")})});
    AddScriptTo(*m_Root, "EventReceiver");
    TakeCalls();
    m_Root->Deactivate(kNormalDeactivate);
    m_Animation->GetState("walk")->SetEnabled(true);
    m_Clock.now += 0.2;
    m_Animation->UpdateAnimation(m_Clock.now);
    EXPECT_EQ("", TakeCalls());
    m_Root->Activate();
    PlayAndAdvance("walk", 0.2);
    EXPECT_EQ("EventReceiver.OnRoutine:begin", TakeCalls());
    ++m_Clock.frame;
    RunFrame();
    EXPECT_EQ("EventReceiver.OnRoutine:resumed", TakeCalls());
}

// A handler that destroys the animated game object or its Animation ends the
// pass; the states after it and the state itself are never touched again
// (run under ASan to see it).
TEST_F(AnimationScript, HandlersThatDestroyTheAnimationEndThePassSafely)
{
    for (const char* handler : {"OnDestroyGameObject", "OnDestroyAnimation"})
    {
        GameObject* owner = MakeGameObject("Owner");
        Animation* animation = static_cast<Animation*>(AddComponentAndLogFailure(*owner, ClassID(Animation)));
        AddScriptTo(*owner, "EventReceiver");
        std::vector<PPtr<AnimationClip>> clips = {MakeClip("walk", {Event(0.1f, handler), Event(0.2f, "OnNothing")}),
                                                  MakeClip("run", {Event(0.1f, "OnNothing")})};
        animation->SetClips(clips);
        animation->Play("walk", 0);
        animation->Blend("run", 1.0f, 0.0f);
        const int animationID = animation->GetInstanceID();
        TakeCalls();
        m_Clock.now += 0.5;
        animation->UpdateAnimation(m_Clock.now);
        EXPECT_EQ(std::string("EventReceiver.") + handler, TakeCalls());
        EXPECT_EQ(nullptr, Object::IDToPointer(animationID));
    }
}

TEST_F(AnimationScript, DisablingTheAnimationFromAHandlerLeavesTheManagersPassGoingOn)
{
    AnimationManager* manager = m_Made.Produce<AnimationManager>();
    UseClips({MakeClip("walk", {Event(0.1f, "OnDisableAnimation")})});
    AddScriptTo(*m_Root, "EventReceiver");
    GameObject* other = MakeGameObject("Other");
    Animation* second = static_cast<Animation*>(AddComponentAndLogFailure(*other, ClassID(Animation)));
    std::vector<PPtr<AnimationClip>> clips = {MakeClip("walk")};
    second->SetClips(clips);
    m_Animation->Play("walk", 0);
    second->Play("walk", 0);
    manager->AddDynamic(m_Animation->GetManagerNode());
    manager->AddDynamic(second->GetManagerNode());
    m_Clock.now = 0.5;
    manager->Update();
    EXPECT_FALSE(m_Animation->GetManagerNode().IsInList());
    EXPECT_FLOAT_EQ(0.5f, other->QueryComponent<Transform>()->GetLocalPosition().x);
    second->RemoveFromManager();
}

// ---- Script fields ------------------------------------------------------------------------------

// An array element's node describes a scratch value, so it is left unbound
// (writing there would hit no element) and the other fields stay bound.
TEST_F(AnimationScript, AScriptsFloatAndBoolFieldsAreAnimatedAndReadBackInScript)
{
    MonoBehaviour& receiver = AddScriptTo(*m_Root, "EventReceiver");
    AnimationClip* clip = MakeClip("fields");
    for (const char* attribute : {"animatedFloat", "samples.Array.data", "animatedBool"})
        AddFieldCurve(*clip, receiver, attribute);
    clip->ClipWasModified();
    UseClips({clip});
    PlayAndAdvance("fields", 0.5);
    MonoObject* instance = receiver.GetInstance();
    MonoObject* fields = ScriptingTestRuntime::Get().InvokeTestMethod("EventReceiver", "Fields", (void**)&instance);
    EXPECT_EQ("1 True 0.5", MonoStringToCpp(reinterpret_cast<MonoString*>(fields)));
    EXPECT_EQ(3u, m_Animation->GetBinding().boundCurves.size()); // with the root's position
}

// A curve on a field of an object the script holds follows the script's
// reference: once the script replaces the object and the old one is
// collected, the new one is animated and no object reusing the old memory is.
// The same through a class whose static of that name hides the field: the
// static is in no object (its offset was taken as one in the holder).
TEST_F(AnimationScript, ANestedFieldFollowsTheObjectTheScriptHoldsNow)
{
    for (const char* holderClass : {"NestedFieldHolder", "HidingNestedFieldHolder"})
    {
        SCOPED_TRACE(holderClass);
        MonoBehaviour& holder = AddScriptTo(*m_Root, holderClass);
        AnimationClip* clip = MakeClip("nested");
        const AnimationCurve curve = AddFieldCurve(*clip, holder, "inner.x");
        clip->ClipWasModified();
        UseClips({clip});
        MonoObject* instance = holder.GetInstance();
        // The new object's x against the curve at time, and no decoy written.
        auto expectAnimated = [&](float time) {
            MonoObject* text = ScriptingTestRuntime::Get().InvokeTestMethod("NestedFieldHolder", "Written", (void**)&instance);
            const std::string written = MonoStringToCpp(reinterpret_cast<MonoString*>(text));
            const size_t space = written.find(' ');
            ASSERT_NE(std::string::npos, space) << written;
            EXPECT_NEAR(curve.EvaluateClamp(time), std::stof(written.substr(0, space)), 0.001f) << "at " << time;
            EXPECT_EQ("0", written.substr(space + 1)) << "decoys written at " << time;
        };
        PlayAndAdvance("nested", 0.5);
        expectAnimated(0.5f);
        for (int frame = 1; frame <= 3; ++frame)
        {
            ScriptingTestRuntime::Get().InvokeTestMethod("NestedFieldHolder", "ReplaceInnerAndCollect", (void**)&instance);
            m_Clock.now += 0.1;
            m_Animation->UpdateAnimation(m_Clock.now);
            expectAnimated(0.5f + 0.1f * float(frame));
        }
        DestroyObjectHighLevel(&holder);
    }
}

// A field of an object nested two classes deep is animated; the way the
// clip's names lead keeps to the fields the stored form names when the
// script puts a base-class object where a subclass one was, whose own field
// of the same name lay past the base's end.
TEST_F(AnimationScript, AFieldNestedTwoClassesDeepIsAnimated)
{
    MonoBehaviour& holder = AddScriptTo(*m_Root, "DeepFieldHolder");
    AnimationClip* clip = MakeClip("deep");
    const AnimationCurve curve = AddFieldCurve(*clip, holder, "outer.deep.x");
    clip->ClipWasModified();
    UseClips({clip});
    MonoObject* instance = holder.GetInstance();
    auto read = [&] {
        MonoObject* text = ScriptingTestRuntime::Get().InvokeTestMethod("DeepFieldHolder", "Read", (void**)&instance);
        return std::stof(MonoStringToCpp(reinterpret_cast<MonoString*>(text)));
    };
    PlayAndAdvance("deep", 0.5);
    EXPECT_NEAR(curve.EvaluateClamp(0.5f), read(), 0.001f);
    ScriptingTestRuntime::Get().InvokeTestMethod("DeepFieldHolder", "ReplaceOuter", (void**)&instance);
    m_Clock.now += 0.1;
    m_Animation->UpdateAnimation(m_Clock.now);
    EXPECT_NEAR(curve.EvaluateClamp(0.6f), read(), 0.001f);
    DestroyObjectHighLevel(&holder);
}

// A script's enabled flag animated off runs its OnDisable, which destroys the
// animation: the apply is over by then (it went on with the freed bindings).
TEST_F(AnimationScript, AScriptTurnedOffByTheAnimationMayDestroyIt)
{
    MonoBehaviour& script = AddScriptTo(*m_Root, "DestroysItsAnimationWhenDisabled");
    AnimationClip* clip = MakeClip("off");
    AnimationClip::FloatCurve enabled;
    enabled.attribute = "m_Enabled";
    enabled.classID = ClassID(MonoBehaviour);
    enabled.script = script.GetScript();
    const Keyframe keys[3] = {Keyframe(0.0f, 1.0f), Keyframe(0.1f, 0.0f), Keyframe(1.0f, 0.0f)};
    enabled.curve.SetKeys(keys, 3);
    clip->GetFloatCurves().push_back(enabled);
    clip->ClipWasModified();
    UseClips({clip});
    const int animationID = m_Animation->GetInstanceID();
    TakeCalls();
    PlayAndAdvance("off", 0.5);
    EXPECT_EQ("DestroysItsAnimationWhenDisabled.OnDisable", TakeCalls());
    EXPECT_EQ(nullptr, Object::IDToPointer(animationID));
    EXPECT_FALSE(script.GetEnabled());
    m_Animation = nullptr;
}

} // namespace
