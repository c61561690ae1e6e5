using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using KestromEngine;

// A curve of the tween library: (start, end, progress) -> value.
public delegate float TweenEasingFunction(float start, float end, float value);

// A tween kind's apply operation, bound to its tween.
public delegate void TweenApplier();

// One running tween: a script component on the animated object, driven by its
// argument table (lower-case keys, numbers as floats) through the engine's
// messages: Awake reads the table, Start waits the delay and begins a pass,
// Update steps the eased progress and ends the pass the frame after it
// reached its end, looping or disposing. Only Tween.Launch adds it.
//
// Callbacks name any method of the receiver: argument tables are built by
// the game's own code, never from outside data.
public partial class Tween : MonoBehaviour
{
    public enum EasingCurve
    {
        EaseInQuad, EaseOutQuad, EaseInOutQuad,
        EaseInCubic, EaseOutCubic, EaseInOutCubic,
        EaseInQuart, EaseOutQuart, EaseInOutQuart,
        EaseInQuint, EaseOutQuint, EaseInOutQuint,
        EaseInSine, EaseOutSine, EaseInOutSine,
        EaseInExpo, EaseOutExpo, EaseInOutExpo,
        EaseInCirc, EaseOutCirc, EaseInOutCirc,
        Linear, Spring, EaseOutBounce,
        EaseInBack, EaseOutBack, EaseInOutBack,
        EaseOutElastic,
        Punch,
    }

    public enum LoopMode
    {
        None = 0,
        Loop = 1,
        PingPong = 2,
    }

    // Member names are the material colour properties the colour kind writes:
    // the main colour and the other colours the built-in shaders declare.
    public enum ColorProperty
    {
        _Color,
        _SpecColor,
        _Emission,
        _TintColor,
    }

    // ---- Keys the core reads -------------------------------------------------------------------

    const string TargetKey = "target";
    const string IdKey = "tweenid";
    const string KindKey = "kind";
    const string ModeKey = "mode";
    const string FromParentKey = "fromparent";
    const string LookTargetKey = "looktarget";
    const string OnBegin = "onbegin";
    const string OnStep = "onstep";
    const string OnEnd = "onend";
    // A callback's receiver and parameter keys, spelt out so that sending one builds no text.
    const string OnBeginTarget = "onbegintarget";
    const string OnBeginParams = "onbeginparams";
    const string OnStepTarget = "onsteptarget";
    const string OnStepParams = "onstepparams";
    const string OnEndTarget = "onendtarget";
    const string OnEndParams = "onendparams";

    // 61 characters; an id is 15 draws from the first 60 of them.
    const string IdAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ012345678";
    const int IdLength = 15;

    // The argument tables of launched tweens, newest first.
    public static readonly List<Hashtable> running = new List<Hashtable>();

    // The table Launch is adding a component for; Awake takes it.
    static Hashtable s_HandedTable;

    // Tween components in the order they woke, which is their order among an
    // object's components (a tween wakes at once on an active object, and an
    // inactive object wakes its components in order).
    static long s_NextWakeOrder;

    // ---- State ---------------------------------------------------------------------------------

    public string id;
    public string kind;
    public string mode;
    public Hashtable args;
    public TweenEasingFunction easing;
    public TweenApplier apply;
    public AudioSource audioSource;
    public Vector3[] vector3s;
    public Vector2[] vector2s;
    public Color[,] colors;
    public float[] floats;
    public Rect[] rects;
    public TweenPathData path;
    public EasingCurve easingCurve;
    public float duration;
    public float delay;
    public LoopMode loopMode;
    public bool isRunning;
    public bool isPaused;
    public float elapsed;
    public float percentage;
    public float delayStarted;
    public bool isLocal;
    public bool restarting;
    public bool reverse;
    public bool startAfterDelay;
    public bool usePhysics;
    public Space space;
    public Vector3 preStep;
    public Vector3 postStep;
    public ColorProperty colorProperty;
    public float lastRealTime;
    public bool useRealTime;

    // What is left of the delay wait in progress; a pause shortens it and
    // leaves delay itself to the passes that follow.
    float delayLeft;
    bool waitingForDelay;
    // A pause stopped a delay wait: the resume waits the rest and begins that pass.
    bool resumeWait;
    bool disposed;
    // Where this tween sits among its object's tweens, for conflict resolution.
    long wakeOrder;
    Siblings siblings;
    // Dispose removed this tween's own table from running.
    bool tableRemoved;

    // ---- Launching -----------------------------------------------------------------------------

    // Completes the table and starts its tween on target. A kind and mode
    // that no operation handles are refused here, before anything is added.
    public static void Launch(GameObject target, Hashtable args)
    {
        string kind = args[KindKey] as string;
        string mode = args[ModeKey] as string;
        if (FindOperations(kind, mode, args) == null)
        {
            Debug.LogError(string.Format(CultureInfo.InvariantCulture,
                "Tween: no tween of kind \"{0}\" and mode \"{1}\"; nothing is launched.", kind, mode));
            return;
        }
        if (!args.Contains(IdKey))
            args[IdKey] = MakeId();
        if (!args.Contains(TargetKey))
            args[TargetKey] = target;
        InsertRunningTable(args);

        // The new component takes this very table: on an active object Awake
        // runs inside AddComponent; on an inactive one later, with the table
        // handed over below. Looking it up by target instead would give two
        // tweens launched on one inactive object the same, newest, table.
        s_HandedTable = args;
        Tween tween;
        try
        {
            tween = target.AddComponent("Tween") as Tween;
        }
        finally
        {
            s_HandedTable = null;
        }
        if (tween == null)
        {
            RemoveRunningTable(args);
            return;
        }
        if (tween.args == null)
            tween.args = args;
    }

    // A copy with lower-case keys; args keeps its keys but has its integers
    // and doubles turned into floats. Keys that differ only in letter case
    // make the copy fail with the table's duplicate-key error.
    public static Hashtable CleanArgs(Hashtable args)
    {
        List<object> keys = new List<object>(args.Count);
        foreach (object key in args.Keys)
            keys.Add(key);
        foreach (object key in keys)
        {
            object value = args[key];
            if (value is int)
                args[key] = (float)(int)value;
            else if (value is double)
                args[key] = (float)(double)value;
        }
        Hashtable cleaned = new Hashtable(args.Count);
        foreach (DictionaryEntry entry in args)
            cleaned.Add(((string)entry.Key).ToLowerInvariant(), entry.Value);
        return cleaned;
    }

    // Ids may repeat; nothing relies on their being unique.
    public static string MakeId()
    {
        char[] text = new char[IdLength];
        for (int i = 0; i < IdLength; ++i)
            text[i] = IdAlphabet[KestromEngine.Random.Range(0, IdAlphabet.Length - 1)];
        return new string(text);
    }

    // ---- Waking ------------------------------------------------------------------------------

    void Awake()
    {
        if (args == null)
            args = s_HandedTable;
        if (args == null)
        {
            Debug.LogError("Tween: a Tween component runs only when Tween.Launch adds it; this one is removed.");
            // A copy of a running tween carries the running flag, not the table.
            isRunning = false;
            disposed = true;
            Destroy(this);
            return;
        }
        ReadArgs();
        wakeOrder = s_NextWakeOrder++;
        siblings = Siblings.Of(gameObject);
        siblings.Woke(this);
    }

    void ReadArgs()
    {
        id = args[IdKey] as string;
        kind = args[KindKey] as string;
        mode = args[ModeKey] as string;
        duration = args.Contains("duration") ? (float)args["duration"] : TweenDefaults.duration;
        if (rigidbody)
            usePhysics = true;
        delay = args.Contains("delay") ? (float)args["delay"] : TweenDefaults.delay;
        colorProperty = ReadEnum("colorproperty", TweenDefaults.colorProperty,
            "Tween: the colorproperty value is not a ColorProperty member; the default is used.");
        loopMode = ReadEnum("loop", LoopMode.None, "Tween: the loop value is not a LoopMode member; no loop is used.");
        easingCurve = ReadEnum("easing", TweenDefaults.easing,
            "Tween: the easing value is not an EasingCurve member; the default curve is used.");
        space = ReadEnum("space", TweenDefaults.space, "Tween: the space value is not a Space member; the default is used.");
        isLocal = args.Contains("local") ? (bool)args["local"] : TweenDefaults.isLocal;
        useRealTime = args.Contains("realtime") ? (bool)args["realtime"] : TweenDefaults.useRealTime;
        SelectEasing();
        lastRealTime = Time.realtimeSinceStartup;
    }

    // The entry as the enumeration: a value of its exact type, or text naming
    // a member in any letter case (compared ordinally, whatever the culture).
    // Anything else (numbers are floats by now) warns and takes the fallback.
    T ReadEnum<T>(string key, T fallback, string warning) where T : struct
    {
        if (!args.Contains(key))
            return fallback;
        object value = args[key];
        if (value is T)
            return (T)value;
        string text = value != null ? Convert.ToString(value, CultureInfo.InvariantCulture) : null;
        if (text != null)
        {
            foreach (string name in Enum.GetNames(typeof(T)))
            {
                if (string.Equals(name, text, StringComparison.OrdinalIgnoreCase))
                    return (T)Enum.Parse(typeof(T), name);
            }
        }
        Debug.LogWarning(warning);
        return fallback;
    }

    // Members 0 to 27 in order; Punch and anything else select no curve.
    static readonly TweenEasingFunction[] s_Curves =
    {
        EaseInQuad, EaseOutQuad, EaseInOutQuad,
        EaseInCubic, EaseOutCubic, EaseInOutCubic,
        EaseInQuart, EaseOutQuart, EaseInOutQuart,
        EaseInQuint, EaseOutQuint, EaseInOutQuint,
        EaseInSine, EaseOutSine, EaseInOutSine,
        EaseInExpo, EaseOutExpo, EaseInOutExpo,
        EaseInCirc, EaseOutCirc, EaseInOutCirc,
        Linear, Spring, EaseOutBounce,
        EaseInBack, EaseOutBack, EaseInOutBack,
        EaseOutElastic,
    };

    void SelectEasing()
    {
        int index = (int)easingCurve;
        easing = index >= 0 && index < s_Curves.Length ? s_Curves[index] : null;
    }

    // ---- Passes --------------------------------------------------------------------------------

    IEnumerator Start()
    {
        // A delay without end: the pass never begins (the engine schedules no
        // wait of infinite length, and must not be asked to).
        if (float.IsPositiveInfinity(delay))
            yield break;
        if (delay > 0f)
        {
            delayLeft = delay;
            yield return StartCoroutine("WaitDelay");
        }
        BeginTween();
    }

    // Waits what is left of the delay; begins the pass itself only when a
    // resume started it (Start begins its own pass after waiting on this).
    IEnumerator WaitDelay()
    {
        delayStarted = Time.time;
        waitingForDelay = true;
        if (delayLeft > 0f)
            yield return new WaitForSeconds(delayLeft);
        waitingForDelay = false;
        if (startAfterDelay)
        {
            startAfterDelay = false;
            BeginTween();
        }
    }

    IEnumerator RestartAfterDelay()
    {
        // Set before the wait, so that a pass a resume begins skips preparation too.
        restarting = true;
        if (delay > 0f)
        {
            delayLeft = delay;
            delayStarted = Time.time;
            waitingForDelay = true;
            yield return new WaitForSeconds(delay);
            waitingForDelay = false;
        }
        BeginTween();
    }

    void BeginTween()
    {
        // Real time counts from here, so a realtime tween does not jump by its delay.
        lastRealTime = Time.realtimeSinceStartup;
        Notify(OnBegin);
        // The begin callback may destroy this tween or its object.
        if (this == null)
            return;
        if (!restarting)
        {
            ResolveConflicts();
            if (disposed || !PrepareTargets())
                return;
        }
        if (kind == "oneshot")
            audioSource.PlayOneShot(audioSource.clip);
        isRunning = true;
        if (siblings != null)
            siblings.Began(this);
    }

    // Running, with the table Launch handed it: a copy whose wake never ran
    // carries the running flag alone.
    bool RunsItsTable { get { return isRunning && args != null; } }

    // The end of a pass is seen on the frame after the progress reached it.
    void Update()
    {
        if (RunsItsTable && !usePhysics)
            StepOrFinish();
    }

    void FixedUpdate()
    {
        if (RunsItsTable && usePhysics)
            StepOrFinish();
    }

    // After the frame's movement a moved, shaken or punched object turns
    // toward the look target its table holds.
    void LateUpdate()
    {
        if (RunsItsTable && args.Contains(LookTargetKey) && (kind == "move" || kind == "shake" || kind == "punch"))
            UpdateLook(gameObject, args);
    }

    void StepOrFinish()
    {
        bool over = reverse ? percentage <= 0f : percentage >= 1f;
        if (over || float.IsNaN(percentage))
            FinishTween();
        else
            StepTween();
    }

    // A callback that throws must not stop the tween's clock.
    void StepTween()
    {
        apply();
        try
        {
            Notify(OnStep);
        }
        finally
        {
            AdvanceTime();
        }
    }

    void AdvanceTime()
    {
        float now = Time.realtimeSinceStartup;
        elapsed += useRealTime ? now - lastRealTime : Time.deltaTime;
        // A pass without length ends on its end value at the next frame.
        if (duration > 0f)
            percentage = reverse ? 1f - elapsed / duration : elapsed / duration;
        else
            percentage = reverse ? 0f : 1f;
        lastRealTime = now;
    }

    void FinishTween()
    {
        isRunning = false;
        if (siblings != null)
            siblings.Ended(this);
        percentage = percentage > 0.5f ? 1f : 0f;
        apply();
        if (kind == "value")
        {
            Notify(OnStep);
            // The step callback may destroy this tween or its object.
            if (this == null)
                return;
        }
        if (loopMode == LoopMode.None)
            Dispose();
        else
            RepeatTween();
        Notify(OnEnd);
    }

    void RepeatTween()
    {
        switch (loopMode)
        {
            case LoopMode.Loop:
                percentage = 0f;
                elapsed = 0f;
                apply();
                StartCoroutine("RestartAfterDelay");
                break;
            case LoopMode.PingPong:
                reverse = !reverse;
                elapsed = 0f;
                StartCoroutine("RestartAfterDelay");
                break;
        }
    }

    // ---- Callbacks -----------------------------------------------------------------------------

    // Sends the message the table names under callback to its receiver (the
    // tweened object unless "<callback>target" names another) with
    // "<callback>params" as its argument. A tween launched for a child by a
    // colour entry point sends none.
    public void Notify(string callback)
    {
        if (args == null || !args.Contains(callback) || args.Contains(FromParentKey))
            return;
        string targetKey;
        string paramsKey;
        CallbackKeys(callback, out targetKey, out paramsKey);
        // A receiver destroyed after the launch, or one that is no game object, counts as none.
        GameObject receiverObject = args.Contains(targetKey) ? args[targetKey] as GameObject : gameObject;
        if (receiverObject == null)
            return;
        string method = args[callback] as string;
        if (method == null)
        {
            // The whole tween goes, so its table is not left counted as running.
            Debug.LogError("Tween: the " + callback + " callback must be the name of a method; the tween is stopped.");
            Dispose();
            return;
        }
        receiverObject.SendMessage(method, args[paramsKey], SendMessageOptions.DontRequireReceiver);
    }

    static void CallbackKeys(string callback, out string targetKey, out string paramsKey)
    {
        switch (callback)
        {
            case OnBegin:
                targetKey = OnBeginTarget;
                paramsKey = OnBeginParams;
                return;
            case OnStep:
                targetKey = OnStepTarget;
                paramsKey = OnStepParams;
                return;
            case OnEnd:
                targetKey = OnEndTarget;
                paramsKey = OnEndParams;
                return;
        }
        targetKey = callback + TargetKey;
        paramsKey = callback + "params";
    }

    // ---- Ending ------------------------------------------------------------------------------

    // Ends the tween for good: its table leaves running now, the component at
    // the end of the frame, so the current call runs on.
    public void Dispose()
    {
        disposed = true;
        Hashtable removed = RemoveFirstTableWithId(id, args);
        if (ReferenceEquals(removed, args))
            tableRemoved = true;
        Destroy(this);
    }

    // A tween destroyed by other means (its object destroyed, a level load)
    // leaves no table behind.
    void OnDestroy()
    {
        if (siblings != null)
            siblings.Gone(this);
        if (args != null && !tableRemoved)
            RemoveRunningTable(args);
    }

    // A new tween replaces at most one running tween of its kind and mode
    // with other arguments, and removes itself when one runs with the same.
    // Value tweens never conflict, and one stops the search. The walk in
    // component order meets only the object's value tweens and its running
    // tweens of this kind (any other component is passed over), so it reads
    // those two sets instead of every component.
    void ResolveConflicts()
    {
        // A value tween meets itself, or an earlier value tween, first.
        if (kind == "value" || siblings == null)
            return;
        Tween firstValue = siblings.FirstValue();
        foreach (Tween other in siblings.RunningOfKind(kind))
        {
            if (firstValue != null && firstValue.wakeOrder < other.wakeOrder)
                return;
            if (other.mode != mode)
                return;
            if (!SameArguments(other.args))
            {
                other.Dispose();
                return;
            }
            Dispose();
        }
    }

    // The same keys with equal values, the id apart.
    bool SameArguments(Hashtable other)
    {
        if (other.Count != args.Count)
            return false;
        foreach (DictionaryEntry entry in args)
        {
            if (!other.Contains(entry.Key))
                return false;
            if (!Equals(other[entry.Key], entry.Value) && (string)entry.Key != IdKey)
                return false;
        }
        return true;
    }

    // ---- Pause and resume --------------------------------------------------------------------

    // Resumed: a pass whose delay wait a pause stopped begins after the rest of it, once.
    void OnEnable()
    {
        if (!isPaused)
            return;
        isPaused = false;
        if (!resumeWait)
            return;
        resumeWait = false;
        startAfterDelay = true;
        StartCoroutine("WaitDelay");
    }

    // A tween paused already keeps what was left when it paused.
    void Pause()
    {
        if (isPaused)
            return;
        if (waitingForDelay)
        {
            delayLeft -= Time.time - delayStarted;
            waitingForDelay = false;
            resumeWait = true;
            // Stopping the first wait ends Start's wait on it too.
            StopCoroutine("WaitDelay");
            StopCoroutine("RestartAfterDelay");
        }
        isPaused = true;
        enabled = false;
    }
}
