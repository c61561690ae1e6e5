// Script components over frames of the real behaviour managers and delayed
// calls: the order of the life-cycle callbacks, what inactive, disabled and
// destroyed components are told, and the warnings for unusable scripts.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerSeams.h"
#include "Runtime/Mono/ScriptingPlayerHooks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"

namespace
{

// Drives script components through creation, frames, disabling and destruction and compares the
// recorded callbacks with an expected sequence. TakeCalls returns what was recorded since it was
// last called, so a test empties the record before the step it measures. RunFrame and RunFixedStep
// advance the managers; some tests call the behaviour manager's Update directly to isolate that
// pass. The aliases are needed because the fixture below takes the engine class's name, which then
// means the fixture inside every test.
typedef ::MonoBehaviour ScriptComponent;

class MonoBehaviour : public ScriptComponentTest
{
protected:
    typedef ::MonoScript ScriptAsset;

    // A script component without game object, bound to the class's script.
    ScriptComponent* MakeDetached(const char* className)
    {
        ScriptComponent* behaviour = m_Made.Produce<ScriptComponent>();
        // Binding the script is the step that reports an unusable class, so a test that counts
        // warnings opens its LogCapture before calling this helper.
        behaviour->SetScript(PPtr<ScriptAsset>(MakeScript(className)));
        return behaviour;
    }

    // A script component of the class on a new inactive game object.
    GameObject* AddToInactiveObject(const char* className)
    {
        GameObject* gameObject = MakeGameObject(className);
        // This has to come before the component is added: on an active object Awake and OnEnable
        // run at once, before any frame.
        gameObject->Deactivate(kNormalDeactivate);
        std::string error;
        EXPECT_NE(AddComponent(*gameObject, ClassID(MonoBehaviour), MakeScript(className), &error), nullptr) << error;
        return gameObject;
    }
};

TEST_F(MonoBehaviour, RunsAwakeOnEnableStartAndTheUpdatesInOrder)
{
    GameObject* gameObject = nullptr;
    ScriptComponent* behaviour = AddScript("LifeCycle", &gameObject);
    EXPECT_EQ(TakeCalls(), "LifeCycle.Awake LifeCycle.OnEnable");
    RunFrame();
    EXPECT_EQ(TakeCalls(), "LifeCycle.Start LifeCycle.Update LifeCycle.LateUpdate");
    // The fixed step runs before the frame, which puts FixedUpdate first in the record. Start is
    // absent because the first frame already ran it.
    RunFixedStep();
    RunFrame();
    EXPECT_EQ(TakeCalls(), "LifeCycle.FixedUpdate LifeCycle.Update LifeCycle.LateUpdate");

    behaviour->SetEnabled(false);
    // The record is read only after this frame, so the single OnDisable also shows that a disabled
    // component gets no Update.
    RunFrame();
    EXPECT_EQ(TakeCalls(), "LifeCycle.OnDisable");
    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeCalls(), "LifeCycle.OnEnable") << "Awake and Start come once";
    DestroyObjectHighLevel(gameObject);
    EXPECT_EQ(TakeCalls(), "LifeCycle.OnDisable LifeCycle.OnDestroy");
}

TEST_F(MonoBehaviour, InactiveObjectsHearNothingUntilActivatedThenAwakeComesFirst)
{
    GameObject* gameObject = AddToInactiveObject("EnableOnly");
    RunFrame();
    EXPECT_EQ(TakeCalls(), "");
    gameObject->Activate();
    EXPECT_EQ(TakeCalls(), "EnableOnly.Awake EnableOnly.OnEnable");
}

TEST_F(MonoBehaviour, OnDestroyOnlyFollowsAnAwake)
{
    // LifeCycle does record OnDisable and OnDestroy when an awakened instance is destroyed, so the
    // empty record is due to the missing Awake.
    DestroyObjectHighLevel(AddToInactiveObject("LifeCycle"));
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(MonoBehaviour, DisabledBeforeItsFirstFrameItStartsOnlyOnceReEnabled)
{
    ScriptComponent* behaviour = AddScript("StartOnly");
    behaviour->SetEnabled(false);
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeCalls(), "");
    behaviour->SetEnabled(true);
    // The first of these frames delivers the pending Start, the second shows that it is not
    // repeated.
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeCalls(), "StartOnly.Start");
}

TEST_F(MonoBehaviour, AnAwakeExceptionIsLoggedAndOnEnableStillRuns)
{
    LogCapture log;
    AddScript("ThrowingAwake");
    EXPECT_EQ(TakeCalls(), "ThrowingAwake.Awake ThrowingAwake.OnEnable");
    EXPECT_EQ(log.Count("Awake failed"), 1);
}

TEST_F(MonoBehaviour, AScriptableObjectGetsOnEnableThenAwakeAtOnce)
{
    ScriptComponent* asset = MakeDetached("AssetLifeCycle");
    EXPECT_EQ(TakeCalls(), "");
    asset->AwakeFromLoad(kAwakeFromCreate);
    EXPECT_EQ(TakeCalls(), "AssetLifeCycle.OnEnable AssetLifeCycle.Awake");
    EXPECT_TRUE(asset->DisableScriptableObject());
    EXPECT_EQ(TakeCalls(), "AssetLifeCycle.OnDisable");
    // OnDisable is sent again here although DisableScriptableObject has already sent it, so a
    // script can hear it twice before OnDestroy.
    asset->WillDestroyComponent();
    EXPECT_EQ(TakeCalls(), "AssetLifeCycle.OnDisable AssetLifeCycle.OnDestroy");
}

TEST_F(MonoBehaviour, TheAssetCollectorsUnloadNotificationDisablesAScriptableObjectAndLetsItGo)
{
    // Installing the hooks changes state that outlives the test, so the old set is kept and put
    // back at the end.
    PlayerSeams::Scripting previous = GetPlayerSeams().scripting;
    InstallScriptingPlayerHooks();
    ScriptComponent* asset = MakeDetached("AssetLifeCycle");
    asset->AwakeFromLoad(kAwakeFromCreate);
    TakeCalls();
    ScriptComponent* withoutScript = m_Made.Produce<ScriptComponent>();

    EXPECT_TRUE(GetPlayerSeams().scripting.notifyScriptUnload(*asset));
    EXPECT_EQ(TakeCalls(), "AssetLifeCycle.OnDisable");
    EXPECT_TRUE(GetPlayerSeams().scripting.notifyScriptUnload(*withoutScript));
    EXPECT_EQ(TakeCalls(), "");
    GetPlayerSeams().scripting = previous;
}

struct WarningCase
{
    const char* className;
    bool isEditorScript;
    const char* warning;
};

TEST_F(MonoBehaviour, AnUnusableScriptIsReportedAndLeavesNoInstance)
{
    const WarningCase cases[] = {
        {"NoSuchClass", false, "The class defined in script file named 'NoSuchClass' does not match the file name!"},
        {"NotAScript", false, "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!"},
        {"AbstractScript", false,
         "The class in script file named 'AbstractScript' is abstract. Change script to be not abstract!"},
    };
    for (const WarningCase& testCase : cases)
    {
        // A capture for each case keeps the count of one tied to the class under test.
        LogCapture log;
        ScriptComponent* behaviour = MakeDetached(testCase.className);
        EXPECT_EQ(log.Count(testCase.warning), 1) << testCase.className;
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
    }

    LogCapture log;
    // LifeCycle is a usable class, but this asset is only given its name and not made by
    // MakeScript. The warning therefore concerns the asset's state and not the class.
    ScriptAsset* unbound = m_Made.Produce<ScriptAsset>();
    unbound->SetClass("LifeCycle", "ScriptingTests", kTestScriptsAssembly);
    m_Made.Produce<ScriptComponent>()->SetScript(PPtr<ScriptAsset>(unbound));
    EXPECT_EQ(log.Count("The class in script file named 'LifeCycle' is not yet initialized!"), 1);
    m_Made.Produce<ScriptComponent>()->SetScript(PPtr<ScriptAsset>());
    EXPECT_EQ(log.Count("The referenced script on this Behaviour is missing!"), 1);
}

TEST_F(MonoBehaviour, OnlyAScriptWithUpdateJoinsTheUpdatePass)
{
    ScriptComponent* starter = AddScript("StartOnly");
    ScriptComponent* updater = AddScript("LifeCycle");
    // Start does not depend on the update list: the frame below still delivers StartOnly.Start.
    EXPECT_FALSE(starter->IsInUpdateList());
    EXPECT_TRUE(updater->IsInUpdateList());
    TakeCalls();
    RunFrame();
    EXPECT_EQ(TakeCalls(), "StartOnly.Start LifeCycle.Start LifeCycle.Update LifeCycle.LateUpdate");
    EXPECT_EQ(updater->GetScriptFullClassName(), "ScriptingTests.LifeCycle");
    EXPECT_STREQ(updater->GetName(), "LifeCycle") << "its game object's name";
}

TEST_F(MonoBehaviour, AStartThatDestroysItsObjectEndsTheUpdateCall)
{
    AddScript("DestroyedInStart");
    TakeCalls();
    // Start and OnDestroy both fall within this one call, and no Update follows them.
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeCalls(), "DestroyedInStart.Start DestroyedInStart.OnDestroy");
    RunFrame();
    EXPECT_EQ(TakeCalls(), "");
}

TEST_F(MonoBehaviour, UpdatingAThousandScriptsAllocatesNothingManaged)
{
    for (int i = 0; i < 1000; ++i)
        AddScript("Counter");
    // These frames get one-time work such as the pending Starts out of the way, so that the
    // snapshot measures only repeated updates.
    RunFrame();
    RunFrame();
    ScriptingTestRuntime& runtime = ScriptingTestRuntime::Get();
    runtime.InvokeTestMethod("Counter", "TakeMemorySnapshot", nullptr);
    for (int frame = 0; frame < 100; ++frame)
        GetBehaviourManager().Update();
    MonoObject* allocated = runtime.InvokeTestMethod("Counter", "AllocatedSinceSnapshot", nullptr);
    ASSERT_NE(allocated, nullptr);
    // The result is a boxed value; unboxing gives a pointer to its 64 bits, so the managed method
    // has to return an integer of that size.
    EXPECT_EQ(*static_cast<int64_t*>(mono_object_unbox(allocated)), 0);
}

void ArmSelfDestruction(bool armed)
{
    // Mono takes value-type arguments by address, and a managed bool is one byte wide.
    uint8_t argument = armed ? 1 : 0;
    void* arguments[] = {&argument};
    ScriptingTestRuntime::Get().InvokeTestMethod("DestroyedInOnEnable", "Arm", arguments);
}

TEST_F(MonoBehaviour, DestroyedInOnEnableItLeavesNoListEntryBehind)
{
    SetScriptRenderCallbacks(&RenderListDouble());
    ScriptComponent* behaviour = AddScript("DestroyedInOnEnable");
    // The unarmed round proves that the component does join both lists; without it the empty lists
    // at the end would show nothing.
    EXPECT_EQ(GetGUIManager().GetGUIBehaviours().size(), 1u);
    EXPECT_EQ(RenderObjects().size(), 1u);
    behaviour->SetEnabled(false);
    EXPECT_EQ(TakeCalls(), "DestroyedInOnEnable.OnEnable DestroyedInOnEnable.OnDisable");

    ArmSelfDestruction(true);
    // The component may be gone when this call returns, so the pointer is not used afterwards.
    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeCalls(), "DestroyedInOnEnable.OnEnable DestroyedInOnEnable.OnDisable");
    EXPECT_TRUE(GetGUIManager().GetGUIBehaviours().empty());
    EXPECT_TRUE(RenderObjects().empty());
    SetScriptRenderCallbacks(nullptr);
    ArmSelfDestruction(false);
}

} // namespace
