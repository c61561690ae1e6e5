/*
 * Keeps a small physics, animation, audio and network scene alive for scripts that may destroy
 * parts of it at any time. Install sets up the managers, Build makes the named objects, and Frame
 * first remakes what is gone and hands out scripts, then steps the subsystems one after another.
 * Objects are looked up by name and clips by instance ID at each use, so nothing here holds on to
 * a pointer that a script could have left dangling. Remove takes the session down before the
 * managers that were installed ahead of it.
 */
#include "Tests/Runtime/Mono/ChaosWorld.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/RegisterAnimationClasses.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/RegisterAudioClasses.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RegisterPhysicsClasses.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/NetworkBindings.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/RegisterNetworkClasses.h"
#include "Tests/Runtime/Animation/SlideClipSupport.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/Mono/ScriptSceneFixture.h"

namespace
{

// Fixed steps a frame: enough for the ball to land, bounce and come back
// within a case's frames, few enough to keep a case cheap.
const int kFixedStepsAFrame = 4;
// The ball is thrown up again every so many frames (it leaves the floor and
// the trigger, then comes back); a broken hinge is given again as often.
const int kBounceEvery = 6;
// The one view ID of the sending and the receiving view: a scene ID, which
// the session's own allocations never reach.
const NetworkViewID kViewID = NetworkViewID::Scene(5, 0);

template <class T>
T* Add(GameObject& gameObject)
{
    // The cast holds because the component is created from the class ID of T itself.
    return static_cast<T*>(PhysicsWorldForTest::AddOrFail(gameObject, T::GetClassIDStatic()));
}

// The position is set before the caller adds components, so a collider or body starts out in its
// place.
GameObject* At(ScriptScene& scene, const char* name, const Vector3f& position)
{
    GameObject* gameObject = scene.Child(name, nullptr);
    gameObject->QueryComponent<Transform>()->SetPosition(position);
    return gameObject;
}

// The object's network view, observing its script (a view observes its
// Transform until told otherwise, and the script may have been given again).
NetworkView* ViewOf(ScriptScene& scene, const char* name)
{
    // Null when the object or its view is gone. A view whose object has no script is still
    // returned, observing whatever it did before.
    GameObject* gameObject = scene.Named(name);
    NetworkView* view = gameObject != nullptr ? gameObject->QueryComponent<NetworkView>() : nullptr;
    MonoBehaviour* script = gameObject != nullptr ? gameObject->QueryComponent<MonoBehaviour>() : nullptr;
    if (view != nullptr && script != nullptr && view->GetObserved() != script)
        view->SetObserved(script);
    return view;
}

void GiveHinge(GameObject& hanging)
{
    // Asks for the base class, so a joint still in place is kept and repeated calls never stack
    // hinges.
    if (hanging.QueryComponent<Joint>() != nullptr)
        return;
    HingeJoint* hinge = Add<HingeJoint>(hanging);
    // In the body's own space: for Hanging at y -17 the pivot is at y -16.
    hinge->SetAnchor(Vector3f(0.0f, 1.0f, 0.0f));
    // Less than the body's weight: it breaks in its first step.
    hinge->SetBreakForce(0.5f);
}

} // namespace

// The last entry is read from a constant in another source file. That constant is initialised from
// a string literal, so it is set before this array is filled at startup.
const char* const ChaosWorld::kNames[9] = {"Floor",  "Ball",     "Trigger",  "Hanging",
                                           "Animated", "Speaker", "Sender", "Receiver",
                                           ChaosSession::kPrefabName};

void ChaosWorld::RegisterClasses()
{
    RegisterPhysicsClasses();
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterNetworkClasses();
}

void ChaosWorld::Install(std::function<double()> clock)
{
    m_Time = InstallScriptedTimeManager(clock);
    ASSERT_NE(m_Time, nullptr);
    // Physics is installed on the time manager, so that one has to exist first.
    m_Physics.Install(m_Time);
    m_Animations = m_Made.Produce<AnimationManager>();
    SetManagerPtrInContext(ManagerContext::kAnimationManager, m_Animations);
    AnimationClip::SetClipChangeCallback(&AnimationState::OnClipChanged);
    m_Sounds.Install(m_Made);
    // Last, because the clock is moved from here; the time manager was given it above.
    m_Session.Install(std::move(clock));
}

void ChaosWorld::Remove()
{
    // The session goes first, since ending it still messages scripts and destroys network copies.
    // The time manager goes last, after the physics that was installed on it.
    m_Session.Remove();
    m_Made.DestroySurvivors();
    m_Sounds.Remove();
    SetManagerPtrInContext(ManagerContext::kAnimationManager, nullptr);
    AnimationClip::SetClipChangeCallback(nullptr);
    m_Physics.Remove();
    RemoveScriptedTimeManager(m_Time);
}

void ChaosWorld::Build(ScriptScene& scene)
{
    // No scripts are attached here; the first Frame finds the objects without one and calls attach
    // on them.
    for (const char* name : kNames)
        Make(scene, name);
}

// Picks the object by name. Any name without a branch of its own gets a network view, which is how
// Sender and Receiver are made, so a new kind of object needs its branch above that fallback.
GameObject* ChaosWorld::Make(ScriptScene& scene, const std::string& name)
{
    if (name == "Floor")
    {
        GameObject* floor = At(scene, "Floor", Vector3f(0.0f, -20.0f, 0.0f));
        // With a unit box this spans 10 by 1 by 10, so the floor's top is at y -19.5 and its edges
        // at 5.
        floor->QueryComponent<Transform>()->SetLocalScale(Vector3f(10.0f, 1.0f, 10.0f));
        Add<BoxCollider>(*floor);
        return floor;
    }
    if (name == "Ball")
    {
        // A sphere of radius 0.5 here has its lowest point at y -19.4, just 0.1 above the floor's
        // top.
        GameObject* ball = At(scene, "Ball", Vector3f(0.0f, -18.9f, 0.0f));
        Add<SphereCollider>(*ball);
        Add<Rigidbody>(*ball);
        return ball;
    }
    if (name == "Trigger")
    {
        GameObject* trigger = At(scene, "Trigger", Vector3f(0.0f, -19.0f, 0.0f));
        Add<BoxCollider>(*trigger)->SetIsTrigger(true);
        return trigger;
    }
    if (name == "Hanging")
    {
        // At x 4 the body is still over the floor, so it lands there once its hinge breaks.
        GameObject* hanging = At(scene, "Hanging", Vector3f(4.0f, -17.0f, 0.0f));
        Add<SphereCollider>(*hanging);
        Add<Rigidbody>(*hanging);
        // The hinge needs a body to hold, so it comes after the Rigidbody.
        GiveHinge(*hanging);
        return hanging;
    }
    if (name == "Animated")
    {
        AnimationClip* clip = AnimationClipToPlay();
        GameObject* animated = At(scene, "Animated", Vector3f(-4.0f, 0.0f, 20.0f));
        Animation* animation = static_cast<Animation*>(AddComponentAndLogFailure(*animated, ClassID(Animation)));
        animation->SetClip(clip);
        animation->SetClips({PPtr<AnimationClip>(clip)});
        animation->SetWrapMode(kWrapModeLoop);
        // It has no renderer to be seen by.
        animation->SetCullingType(Animation::kCullingAlwaysAnimate);
        // Must match the name AnimationClipToPlay gives the clip.
        animation->Play("Chaos", 0);
        return animated;
    }
    if (name == "Speaker")
    {
        GameObject* speaker = At(scene, "Speaker", Vector3f(0.0f, 0.0f, 0.0f));
        if (AudioSource* source = KitSounds::AddSpeaker(*speaker, m_Made))
        {
            source->SetLoop(true);
            source->Play(0);
            // The ID is kept rather than the pointer, so Assets can tell when a script has
            // destroyed the clip.
            m_AudioClip = source->GetClip()->GetInstanceID();
        }
        return speaker;
    }
    if (name == ChaosSession::kPrefabName)
        return m_Session.MakePrefab(scene);
    GameObject* viewed = At(scene, name.c_str(), Vector3f(0.0f, 0.0f, 0.0f));
    NetworkView* view = static_cast<NetworkView*>(AddComponentAndLogFailure(*viewed, ClassID(NetworkView)));
    view->SetStateSynchronization(NetworkView::kSyncUnreliable);
    view->SetViewID(kViewID);
    return viewed;
}

AnimationClip* ChaosWorld::AnimationClipToPlay()
{
    // A remade Animated object gets the clip its predecessor played, as long as that clip still
    // exists.
    if (AnimationClip* clip = dynamic_pptr_cast<AnimationClip>(Object::IDToPointer(m_AnimationClip)))
        return clip;
    AnimationClip* clip = MakeSlideClip(m_Made, "Chaos", {});
    AnimationEvent event;
    event.functionName = "ChaosEvent";
    // The events hand the scripts their own clip.
    event.objectReferenceParameter = PPtr<Object>(clip);
    for (float time : {0.1f, 0.5f, 0.9f})
    {
        event.time = time;
        clip->AddEvent(event);
    }
    clip->SetWrapMode(kWrapModeLoop);
    // Comes after the events and the wrap mode, so both are in place when the change is announced.
    clip->ClipWasModified();
    m_AnimationClip = clip->GetInstanceID();
    return clip;
}

std::vector<Object*> ChaosWorld::Assets() const
{
    std::vector<Object*> assets;
    // An ID of 0, or one whose clip was destroyed, finds nothing and is left out, so the list may
    // be empty.
    for (int instanceID : {m_AnimationClip, m_AudioClip})
    {
        if (Object* asset = Object::IDToPointer(instanceID))
            assets.push_back(asset);
    }
    return assets;
}

void ChaosWorld::Frame(ScriptScene& scene, const std::function<void(GameObject&)>& attach)
{
    // What the scripts destroyed comes back, and a script that went is given again.
    for (const char* name : kNames)
    {
        // Make has to come before attach: a remade object has no script yet, while one that only
        // lost its script skips Make.
        GameObject* gameObject = scene.Named(name);
        if (gameObject == nullptr)
            gameObject = Make(scene, name);
        if (gameObject->QueryComponent<MonoBehaviour>() == nullptr)
            attach(*gameObject);
    }
    // Before everything else, as the bounce test and the session below use this frame's count.
    m_Time->Update();
    for (int step = 0; step < kFixedStepsAFrame; ++step)
        m_Physics.Manager().FixedUpdate();
    // True on frames 6, 12, 18 and so on.
    const bool again = m_Time->GetFrameCount() % kBounceEvery == 0;
    // Looked up only now, since scripts called during the fixed steps may have destroyed it.
    if (GameObject* ball = scene.Named("Ball"))
    {
        Rigidbody* body = ball->QueryComponent<Rigidbody>();
        // Replaces the velocity rather than adding to it. Under a gravity of 9.81, a speed of 6
        // lifts the ball at most about 1.8 units (36 / 19.62).
        if (again && body != nullptr)
            body->SetVelocity(Vector3f(0.0f, 6.0f, 0.0f));
    }
    if (GameObject* hanging = scene.Named("Hanging"))
    {
        // An inactive body is passed over and gets its hinge on a later bounce frame.
        if (again && hanging->IsActive())
            GiveHinge(*hanging);
    }
    m_Animations->Update();
    GetAudioManager().Update();
    Exchange(scene);
    m_Session.Frame(scene, m_Time->GetFrameCount());
}

void ChaosWorld::Exchange(ScriptScene& scene)
{
    NetworkView* sender = ViewOf(scene, "Sender");
    netkit::BitStream stream;
    bool ok = false;
    // Without a sender ok stays false, and the reading below is skipped.
    if (sender != nullptr)
        sender->PackState(stream, nullptr, nullptr, 127, ok);
    const NetworkMessageInfo info{0.0, 0, kViewID};
    // Past the message's header to the view ID, as the session reads it.
    netkit::BitStream reader(stream.GetData(), stream.GetNumberOfBytesUsed());
    NetworkViewID id;
    // Each read runs only if the one before succeeded, which leaves the reader just past the view
    // ID, where ReceiveState takes over.
    if (ok && reader.IgnoreBytes(10) && id.Read(reader))
    {
        if (NetworkView* receiver = ViewOf(scene, "Receiver"))
            receiver->ReceiveState(reader, info, 127);
    }
    // Found anew, because receiving the state may have run a script that destroyed it. The call is
    // made even when no state was exchanged.
    if (GameObject* receiver = scene.Named("Receiver"))
    {
        // The call takes no arguments, so its stream is empty.
        netkit::BitStream none;
        InvokeRPCOnGameObject(*receiver, "ChaosCall", none, info, nullptr);
    }
}
