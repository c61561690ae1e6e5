#pragma once
// The chaos harness's world beyond the camera scene: a physics world (a
// floor, a falling ball, a trigger the ball falls through, a body hanging on
// a hinge that breaks), an animation playing a looping clip with events, and
// an audio source playing a looping clip, a sending and a receiving network
// view, and a network session serving on loopback with a prefab it
// instantiates (ChaosSession), each on a named game object of the scene so
// the harness puts its script on them. The kit's controls and tweens
// are made by the scripts themselves (ChaosScripts.cs).

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Common/MadeObjects.h"
#include "Tests/Managed/Kits/Host/KitSounds.h"
#include "Tests/Runtime/Mono/ChaosSession.h"
#include "Tests/Runtime/Dynamics/PhysicsWorldTestSupport.h"

class AnimationClip;
class AnimationManager;
class ScriptScene;
class TimeManager;

class ChaosWorld
{
public:
    // The physics, animation and audio classes, before the runtime starts the engine.
    static void RegisterClasses();

    // The managers, on a time manager that reads the scene's clock.
    void Install(std::function<double()> clock);
    void Remove();

    // The world's objects, named in the scene, and the assets they use.
    static const char* const kNames[9];
    void Build(ScriptScene& scene);
    // The objects a hostile act may destroy from outside: the clips.
    std::vector<Object*> Assets() const;

    // A frame of the world: the time manager, fixed steps with their
    // physics messages, the animations with their events, the audio, the
    // network views' exchange, the session's frame; the ball thrown up and a hinge given again to
    // the hanging body when one broke, every few frames.
    // An object the scripts destroyed is made again, and `attach` gives a
    // script to each that has none.
    void Frame(ScriptScene& scene, const std::function<void(GameObject&)>& attach);

    // Ends the network session while the scripts still listen.
    void EndSession() { m_Session.End(); }

private:
    GameObject* Make(ScriptScene& scene, const std::string& name);
    // The clip the animation plays, made again when a script destroyed it.
    AnimationClip* AnimationClipToPlay();
    // The sender's state packed and read by the receiver, then a remote call
    // on the receiver: what a session does with its views, without a peer.
    void Exchange(ScriptScene& scene);

    PhysicsWorldForTest m_Physics;
    TimeManager* m_Time = nullptr;
    AnimationManager* m_Animations = nullptr;
    KitSounds m_Sounds;
    MadeObjects m_Made;
    ChaosSession m_Session;
    int m_AnimationClip = 0;
    int m_AudioClip = 0;
};
