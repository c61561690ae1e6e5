// The effect spawner's pooled effects and the auras it puts on a target:
// effect prefabs are game objects with ellipsoid emitters made by the test
// scripts (50 particles a burst, in world space); the particles are read on
// the engine side. Auras step frame by frame on the 1/30 s clock.

#include <gtest/gtest.h>
#include <mono/metadata/object.h>

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Tests/Managed/Game/Host/GameTestHost.h"

namespace
{

ParticleEmitter* EmitterOf(MonoObject* gameObject)
{
    auto* made = dynamic_cast<GameObject*>(MonoObjectToObject(gameObject));
    return made != nullptr ? made->QueryComponent<ParticleEmitter>() : nullptr;
}

class EffectSpawner : public GameTest
{
};

// Both bursts come from the one copy, each where the copy stood when it fired.
TEST_F(EffectSpawner, TwoImpactsInOneFrameBurstFromOneCopyAtEachPoint)
{
    ParticleEmitter* emitter = EmitterOf(Call("EffectSpawnerChecks", "TwoImpactsInOneCall"));
    ASSERT_NE(nullptr, emitter);
    int nearZero = 0;
    int nearTen = 0;
    for (const Particle& particle : emitter->GetParticles())
    {
        nearZero += particle.position.x < 5.0f ? 1 : 0;
        nearTen += particle.position.x >= 5.0f ? 1 : 0;
    }
    EXPECT_EQ(50, nearZero);
    EXPECT_EQ(50, nearTen);
    EXPECT_EQ("", Run("EffectSpawnerChecks", "LaterPlaysMakeNoObjects"));
}

TEST_F(EffectSpawner, EmittersAreCollectedFromTheCopyThenDepthFirst)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "EmittersAreCollectedDepthFirst"));
}

TEST_F(EffectSpawner, NamesPickTheirVariantAndAnyOtherTextTheDefault)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "VariantTable"));
}

TEST_F(EffectSpawner, SelfEffectsGoDeeperForTwoNamesAndTheCompanionAlwaysFollows)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "SelfEffectTable"));
}

TEST_F(EffectSpawner, TheCycleStartsAtItsSecondElementAndAnEmptyOneLogs)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "CycleOrder"));
}

TEST_F(EffectSpawner, BounceKindsPlayTheirSlotsAndKindFourOrPastSevenNothing)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "BounceKinds"));
}

TEST_F(EffectSpawner, AMissingPrefabPlaysNothingAndIsNeverRetried)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "AMissingPrefabIsNeverRetried"));
}

TEST_F(EffectSpawner, SingleAndRotatedSlotsPlayTheirOwnPrefabs)
{
    EXPECT_EQ("", Run("EffectSpawnerChecks", "SingleSlots"));
}

class Aura : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        Call("AuraChecks", "MakeSpawner");
    }

    static MonoString* Name(const char* aura) { return CreateMonoString(aura); }

    static void Show(const char* aura)
    {
        void* arguments[] = {Name(aura)};
        Call("AuraChecks", "Show", arguments);
    }

    static void Hide(const char* aura)
    {
        void* arguments[] = {Name(aura)};
        Call("AuraChecks", "Hide", arguments);
    }

    static Vector3f VectorOf(const char* method, const char* aura)
    {
        void* arguments[] = {Name(aura)};
        MonoObject* value = Call("AuraChecks", method, arguments);
        return value == nullptr ? Vector3f(NAN, NAN, NAN) : *static_cast<Vector3f*>(mono_object_unbox(value));
    }

    static std::string Shown(const char* aura)
    {
        void* arguments[] = {Name(aura)};
        MonoObject* text = Call("AuraChecks", "Shown", arguments);
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    static std::string IdleMatches(const char* aura, float full, float amount)
    {
        void* arguments[] = {Name(aura), &full, &amount};
        return Run("AuraChecks", "IdleMatches", arguments);
    }

    static bool GlowEmits(int index)
    {
        void* arguments[] = {&index};
        ParticleEmitter* emitter = EmitterOf(Call("AuraChecks", "GlowEmitter", arguments));
        return emitter != nullptr && emitter->IsEmitting();
    }
};

// Hidden at 0.1 on the play's frame; shown from the next, growing by the
// overshooting ease over 20 frames (step 10 is past the full size), then
// the full size and the wobble, following the target all along.
TEST_F(Aura, AFollowingGlowGrowsPastItsSizeSettlesAndWobbles)
{
    Show("FollowGlow");
    EXPECT_EQ("hidden", Shown("FollowGlow"));
    EXPECT_FLOAT_EQ(0.1f, VectorOf("Scale", "FollowGlow").x);
    StepFrame();
    EXPECT_EQ("shown", Shown("FollowGlow"));
    EXPECT_FLOAT_EQ(0.1f, VectorOf("Scale", "FollowGlow").x) << "step 0";
    StepFrames(10);
    EXPECT_NEAR(0.1f + 0.9f * 1.05104f, VectorOf("Scale", "FollowGlow").x, 1e-4f) << "step 10";
    Vector3f moved(-2.0f, 7.0f, 1.0f);
    void* arguments[] = {&moved};
    Call("AuraChecks", "MoveTarget", arguments);
    StepFrames(10);
    EXPECT_EQ(moved, VectorOf("Position", "FollowGlow"));
    EXPECT_EQ("", IdleMatches("FollowGlow", 1.0f, 0.05f));
    StepFrame();
    EXPECT_EQ("", IdleMatches("FollowGlow", 1.0f, 0.05f));
    Hide("FollowGlow");
    StepFrame();
    EXPECT_EQ("hidden", Shown("FollowGlow"));
}

// The stop flag is read only after the grow: the aura still reaches its full
// size and hides on the frame after.
TEST_F(Aura, StoppedDuringTheGrowItGrowsFullyThenHides)
{
    Show("FollowHalo");
    StepFrames(5);
    Hide("FollowHalo");
    StepFrames(15);
    EXPECT_EQ("shown", Shown("FollowHalo")) << "step 19";
    StepFrame();
    EXPECT_EQ("hidden", Shown("FollowHalo"));
    EXPECT_EQ(Vector3f(1.0f, 1.0f, 1.0f), VectorOf("Scale", "FollowHalo"));
}

TEST_F(Aura, TheAttachedHaloSitsUnderItsTargetAndWobblesSmall)
{
    Show("AttachedHalo");
    StepFrames(21);
    void* arguments[] = {Name("AttachedHalo")};
    MonoObject* parented = Call("AuraChecks", "ParentedToTarget", arguments);
    ASSERT_NE(nullptr, parented);
    EXPECT_TRUE(*static_cast<bool*>(mono_object_unbox(parented)));
    EXPECT_EQ(Vector3f(0.0f, 0.1f, -3.0f), VectorOf("LocalPosition", "AttachedHalo"));
    EXPECT_EQ("", IdleMatches("AttachedHalo", 0.35f, 0.02f));
}

TEST_F(Aura, ThePulsingGlowShowsAllItsChildrenAndPulses)
{
    Show("PulseGlow");
    StepFrame();
    EXPECT_EQ("shown", Shown("PulseGlow"));
    StepFrames(21);
    EXPECT_EQ("", IdleMatches("PulseGlow", 1.0f, 0.0f));
    Hide("PulseGlow");
    StepFrame();
    EXPECT_EQ("hidden", Shown("PulseGlow"));
}

// Two plays run two routines on the one aura; one stop ends both.
TEST_F(Aura, TwoPlaysRunTwoRoutinesThatOneStopEnds)
{
    Show("FollowGlow");
    StepFrames(3);
    Show("FollowGlow");
    StepFrames(25);
    Hide("FollowGlow");
    StepFrame();
    EXPECT_EQ("hidden", Shown("FollowGlow"));
    StepFrames(3);
    EXPECT_EQ("hidden", Shown("FollowGlow")) << "no routine shows it again";
}

// The emitter glow grows over 0.2 s with its emitters on; a stop turns them off.
TEST_F(Aura, TheEmitterGlowEmitsFromItsGrowUntilStopped)
{
    Show("EmitterGlow");
    EXPECT_FALSE(GlowEmits(0));
    StepFrame();
    EXPECT_TRUE(GlowEmits(0));
    EXPECT_TRUE(GlowEmits(1));
    StepFrames(7);
    EXPECT_EQ("", IdleMatches("EmitterGlow", 1.0f, 0.05f));
    Hide("EmitterGlow");
    StepFrame();
    EXPECT_FALSE(GlowEmits(0));
    EXPECT_FALSE(GlowEmits(1));
}

// The body's powers through its motion states: 1 the following halo, 2
// the emitter glow, 4 (the shield) the pulsing glow; each goes when its
// power ends.
class PowerAura : public Aura
{
protected:
    static std::string State()
    {
        MonoObject* text = Call("FlightChecks", "State");
        return text == nullptr ? "<threw>" : MonoStringToCpp(reinterpret_cast<MonoString*>(text));
    }

    void Launch()
    {
        float height = 0.5f;
        void* flight[] = {&height};
        Call("FlightChecks", "MakeFlight", flight);
        StepFixed(20);
        float speed = 45.0f;
        float degrees = 30.0f;
        void* boost[] = {&speed, &degrees};
        Call("FlightChecks", "Boost", boost);
        StepFixedUntil("FreeFlightState", 20);
    }

    void Collect(int number)
    {
        void* arguments[] = {&number};
        Call("FlightChecks", "CollectPower", arguments);
    }

    void StepFixedUntil(const char* state, int limit)
    {
        for (int step = 0; step < limit && State() != state; ++step)
            StepFixed();
        ASSERT_EQ(state, State());
    }
};

TEST_F(PowerAura, PowersOneTwoAndFourShowTheirAurasOnTheBodyUntilTheyEnd)
{
    Launch();
    Collect(1);
    StepFixedUntil("PowerOneState", 3);
    StepFrame();
    EXPECT_EQ("shown", Shown("FollowHalo"));
    for (int step = 0; step < 500 && State() == "PowerOneState"; ++step)
        StepFixed();
    EXPECT_NE("PowerOneState", State());
    StepFrames(25);
    EXPECT_EQ("hidden", Shown("FollowHalo"));

    Collect(2);
    StepFixedUntil("PowerTwoState", 3);
    StepFrame();
    EXPECT_TRUE(GlowEmits(0));
    for (int step = 0; step < 500 && State() == "PowerTwoState"; ++step)
        StepFixed();
    StepFrame();
    EXPECT_FALSE(GlowEmits(0));

    Collect(4);
    StepFixed();
    StepFrame();
    EXPECT_EQ("shown", Shown("PulseGlow"));
    StepFrames(33);
    EXPECT_EQ("hidden", Shown("PulseGlow")) << "1.1 s after the shield began";
}

} // namespace
