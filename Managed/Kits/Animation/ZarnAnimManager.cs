using System;
using System.Collections;
using System.Collections.Generic;
using KestromEngine;
using Object = KestromEngine.Object;

// The one script component that owns and runs every kit animation: a
// running list, a free list per kind, and one coroutine that steps the
// running list once a frame on real time (the game's time scale does not
// slow it). It starts a transition's element animations and stops
// animations by object, by subject, or by subject and kind. Made by its
// first user, it survives level loads and drops every running animation,
// without callbacks, when a level has loaded.
public class ZarnAnimManager : MonoBehaviour
{
    const string ObjectName = "Kit Animation Manager";

    static ZarnAnimManager instance;
    static readonly Dictionary<int, ZarnLinkedList<ZarnAnimation>> freeLists =
        new Dictionary<int, ZarnLinkedList<ZarnAnimation>>();
    static readonly ZarnLinkedList<ZarnAnimation> runningAnims = new ZarnLinkedList<ZarnAnimation>();
    static readonly ZarnSubjectIndex s_BySubject = new ZarnSubjectIndex();
    // Set once the update coroutine has been asked for; never cleared.
    static bool pumpRequested;
    // False while the update coroutine runs.
    static bool pumpStopped = true;
    // The update coroutine's walk, kept for its whole life.
    static ZarnListIterator<ZarnAnimation> s_Walk;

    public static ZarnAnimManager Instance
    {
        get
        {
            if (instance == null)
            {
                GameObject owner = new GameObject(ObjectName);
                instance = (ZarnAnimManager)owner.AddComponent(typeof(ZarnAnimManager));
            }
            return instance;
        }
    }

    // Owners test it before they stop animations, so stopping never makes a manager.
    public static bool Exists { get { return instance != null; } }

    public int Count { get { return runningAnims.Count; } }

    // ---- Engine messages ------------------------------------------------------

    public void Awake()
    {
        instance = this;
        Object.DontDestroyOnLoad(this);
    }

    // The new level's objects are not the old one's subjects: every running
    // animation goes back to its pool without callbacks.
    public void OnLevelWasLoaded(int level)
    {
        DiscardRunning();
    }

    // A destroyed manager steps nothing any more: its animations are dropped
    // without callbacks, and the next user makes a new manager and pump.
    public void OnDestroy()
    {
        if (!ReferenceEquals(instance, this))
            return;
        DiscardRunning();
        instance = null;
        pumpRequested = false;
        pumpStopped = true;
    }

    static void DiscardRunning()
    {
        ZarnListIterator<ZarnAnimation> it = runningAnims.GetIterator();
        while (!it.Done)
        {
            ZarnAnimation anim = it.Current;
            anim.Discard();
            runningAnims.Remove(anim);
            Recycle(anim);
            it.NextNoRelease();
        }
        it.End();
    }

    // ---- Pools ----------------------------------------------------------------

    // Null for a kind outside the enumeration.
    public ZarnAnimation CreateAnimation(ZarnAnimation.ANIM_TYPE type)
    {
        switch (type)
        {
            case ZarnAnimation.ANIM_TYPE.AnimationBlend: return new AnimationBlendAnimation();
            case ZarnAnimation.ANIM_TYPE.SpriteColor: return new SpriteColorAnimation();
            case ZarnAnimation.ANIM_TYPE.MaterialColor: return new MaterialColorAnimation();
            case ZarnAnimation.ANIM_TYPE.TextColor: return new TextColorAnimation();
            case ZarnAnimation.ANIM_TYPE.Position: return new PositionAnimation();
            case ZarnAnimation.ANIM_TYPE.PositionCrash: return new PositionCrashAnimation();
            case ZarnAnimation.ANIM_TYPE.PositionSmoothCrash: return new PositionSmoothCrashAnimation();
            case ZarnAnimation.ANIM_TYPE.PositionShake: return new PositionShakeAnimation();
            case ZarnAnimation.ANIM_TYPE.PositionPunch: return new PositionPunchAnimation();
            case ZarnAnimation.ANIM_TYPE.Scale: return new ScaleAnimation();
            case ZarnAnimation.ANIM_TYPE.ScaleCrash: return new ScaleCrashAnimation();
            case ZarnAnimation.ANIM_TYPE.Rotation: return new RotationAnimation();
            case ZarnAnimation.ANIM_TYPE.RotationCrash: return new RotationCrashAnimation();
            case ZarnAnimation.ANIM_TYPE.RotationPunch: return new RotationPunchAnimation();
            case ZarnAnimation.ANIM_TYPE.RotationShake: return new RotationShakeAnimation();
            case ZarnAnimation.ANIM_TYPE.AudioVolume: return new AudioVolumeAnimation();
            case ZarnAnimation.ANIM_TYPE.AudioPitch: return new AudioPitchAnimation();
            default: return null;
        }
    }

    // The kind's last returned object, or a new one.
    public ZarnAnimation GetAnimation(ZarnAnimation.ANIM_TYPE type)
    {
        ZarnLinkedList<ZarnAnimation> free;
        if (freeLists.TryGetValue((int)type, out free) && !free.Empty)
        {
            ZarnAnimation anim = free.Head;
            free.Remove(anim);
            return anim;
        }
        return CreateAnimation(type);
    }

    public void ReturnAnimation(ZarnAnimation anim)
    {
        Recycle(anim);
    }

    // Every kind's Start ends here. Joining during a pass puts the animation
    // behind the walk: it is first stepped in the next frame.
    public void AddAnimation(ZarnAnimation anim)
    {
        if (!anim.running)
        {
            if (!IsLinked(anim))
                runningAnims.Add(anim);
            anim.running = true;
        }
        s_BySubject.Join(anim);
        StartPump();
    }

    public void StartPump()
    {
        if (pumpRequested)
            return;
        pumpRequested = true;
        StartCoroutine(WaitForPumpStopped());
    }

    // ---- Transitions ------------------------------------------------------------

    // One animation per element on the main subject, and for the colour kinds
    // on every extra subject too; each started one gets a running node of the
    // transition. Elements of an unknown kind are skipped.
    public void RunTransition(ZarnTransition transition)
    {
        ZarnAnimation.ANIM_TYPE[] types = transition.animationTypes;
        ZarnAnimationParams[] parms = transition.animParams;
        if (types == null || parms == null)
            return;
        int elements = Math.Min(types.Length, parms.Length);
        for (int i = 0; i < elements; ++i)
        {
            ZarnAnimation.ANIM_TYPE type = types[i];
            if ((int)type < 0 || (int)type >= ZarnAnimation.KindCount || parms[i] == null)
                continue;
            ZarnLinkedList<ZarnListNode<GameObject>> extras = transition.subSubjects;
            if (IsColorKind(type) && extras != null && extras.Rewind())
            {
                do
                {
                    GameObject extra = extras.Cursor.value;
                    if (extra != null)
                        StartElement(transition, type, parms[i], extra);
                }
                while (extras.MoveNext());
            }
            if (transition.mainSubject != null)
                StartElement(transition, type, parms[i], transition.mainSubject);
        }
    }

    static bool IsColorKind(ZarnAnimation.ANIM_TYPE type)
    {
        return type == ZarnAnimation.ANIM_TYPE.SpriteColor || type == ZarnAnimation.ANIM_TYPE.TextColor ||
               type == ZarnAnimation.ANIM_TYPE.MaterialColor;
    }

    void StartElement(ZarnTransition transition, ZarnAnimation.ANIM_TYPE type, ZarnAnimationParams parms,
                      GameObject subject)
    {
        ZarnAnimation anim = GetAnimation(type);
        parms.owner = transition;
        if (!anim.Start(subject, parms))
        {
            ReturnAnimation(anim);
            return;
        }
        if (anim.running)
        {
            ZarnListNode<ZarnAnimation> node = transition.GetRunningNode();
            node.value = anim;
            anim.data = node;
        }
    }

    // ---- Stopping ---------------------------------------------------------------

    public void StopAnimation(ZarnAnimation anim)
    {
        StopAnimation(anim, false);
    }

    // With end the final value is written first; either way the completion
    // callback runs. Nothing for an animation that is not running.
    public void StopAnimation(ZarnAnimation anim, bool end)
    {
        if (!anim.running)
            return;
        if (end)
            anim.End();
        else
            anim.EndWhereItIs();
        // A completion callback that restarted it keeps it running.
        if (anim.running)
            return;
        runningAnims.Remove(anim);
        Recycle(anim);
    }

    public void StopAnims(object subject)
    {
        StopAnims(subject, false);
    }

    public void EndAnims(object subject)
    {
        StopAnims(subject, true);
    }

    // Subjects compare by reference, so a destroyed object still finds its animations.
    public void StopAnims(object subject, bool end)
    {
        StopMatching(subject, false, default(ZarnAnimation.ANIM_TYPE), end, null);
    }

    // The colour and audio kinds call it before they run, so that a new
    // animation of a kind replaces the subject's running one.
    public void StopAnimation(object subject, ZarnAnimation.ANIM_TYPE type, bool end)
    {
        StopMatching(subject, true, type, end, null);
    }

    // The subject's other running animation of the kind stops for this one;
    // a restarted animation never stops itself.
    internal void ReplaceRunning(ZarnAnimation anim, bool end)
    {
        StopMatching(anim.GetSubject(), true, anim.type, end, anim);
    }

    // Each running animation is filed under its subject when it joins, so
    // only the subject's own are walked.
    void StopMatching(object subject, bool ofType, ZarnAnimation.ANIM_TYPE type, bool end, ZarnAnimation keep)
    {
        List<ZarnAnimation> filed = s_BySubject.Snapshot(subject);
        for (int i = 0; i < filed.Count; ++i)
        {
            ZarnAnimation anim = filed[i];
            if (anim.running && ReferenceEquals(anim.GetSubject(), subject) && (!ofType || anim.type == type) &&
                !ReferenceEquals(anim, keep))
                StopAnimation(anim, end);
        }
        s_BySubject.Release(filed);
    }

    // ---- The pump -----------------------------------------------------------------

    // At most one update coroutine lives: a new one waits for the old to end.
    IEnumerator WaitForPumpStopped()
    {
        while (!pumpStopped)
            yield return null;
        StartCoroutine(UpdateAnims());
    }

    // Its first pass waits for the coroutines' next resumption: starting a
    // coroutine runs it at once, inside the Start of the animation that
    // asked for the pump, which would step that animation half made.
    IEnumerator UpdateAnims()
    {
        float lastTime = KitServices.RealTime();
        pumpStopped = false;
        while (pumpRequested)
        {
            yield return null;
            float now = KitServices.RealTime();
            StepRunning(now - lastTime);
            lastTime = now;
        }
        pumpStopped = true;
    }

    // One pass over the running list. A finished animation leaves it and goes
    // back to its pool. When the head leaves, the walk stands on the new
    // head, which has not been stepped yet: it is stepped in the same pass.
    // A step that throws (a callback, a destroyed subject) costs its own
    // animation only: logged, dropped without callbacks, pooled.
    public static void StepRunning(float deltaTime)
    {
        if (s_Walk == null)
            s_Walk = runningAnims.GetIterator();
        ZarnListIterator<ZarnAnimation> walk = s_Walk;
        walk.Begin(runningAnims);
        while (!walk.Done)
        {
            ZarnAnimation anim = walk.Current;
            // A finished animation that its own completion callback restarted
            // runs on; one that a callback stopped has left already.
            if (!StepOne(anim, deltaTime) && !anim.running && ReferenceEquals(walk.Current, anim))
            {
                runningAnims.Remove(anim);
                Recycle(anim);
            }
            walk.NextNoRelease();
        }
    }

    // True while the animation runs on.
    static bool StepOne(ZarnAnimation anim, float deltaTime)
    {
        try
        {
            return anim.Step(deltaTime);
        }
        catch (Exception failure)
        {
            KitServices.LogError("A kit animation of kind " + anim.type + " failed in its step and was dropped: " +
                                 failure);
            anim.Discard();
            return false;
        }
    }

    // Whether the running list still links the animation: an animation
    // restarted by its own completion callback is still in its place.
    static bool IsLinked(ZarnAnimation anim)
    {
        return anim.prevLink != null || ReferenceEquals(runningAnims.Head, anim);
    }

    static void Recycle(ZarnAnimation anim)
    {
        s_BySubject.Leave(anim);
        anim.ClearDelegates();
        anim.ResetLoopFlags();
        ZarnLinkedList<ZarnAnimation> free;
        if (!freeLists.TryGetValue((int)anim.type, out free))
        {
            free = new ZarnLinkedList<ZarnAnimation>();
            freeLists.Add((int)anim.type, free);
        }
        free.Add(anim);
    }
}
