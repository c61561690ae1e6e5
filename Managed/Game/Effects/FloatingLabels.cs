using System.Collections;
using KestromEngine;

// The labels that pop up next to the flying body, one reused object per
// label kind. A pop grows the label in 10 frames at a random tilt, holds
// it, shrinks it in 10 frames and hides it; a second pop of the same label
// runs beside the first.
public class FloatingLabels : SingleInstanceBehaviour<FloatingLabels>
{
    const float StartSize = 0.1f;
    const int PopFrames = 10;
    const float ShrinkFrom = 1.0f;
    const float MinTilt = 10.0f;
    const float MaxTilt = 30.0f;
    const float BodyLabelSize = 1.5f;
    const float BodyLabelHold = 0.5f;
    static readonly Vector3 s_BesideBody = new Vector3(2.0f, 2.0f, -5.0f);

    public Object[] labelPrefabs;
    public Transform[] labels;

    public override void Init()
    {
        labels = new Transform[labelPrefabs != null ? labelPrefabs.Length : 0];
    }

    public void ShowAtBody(int index)
    {
        ShowAtBody(index, BodyLabelSize);
    }

    // Beside the run's body; without one the label is logged and not shown.
    public void ShowAtBody(int index, float size)
    {
        FlyingBody body = RunController.Instance.body;
        if (body == null)
        {
            GameEnvironment.LogError("Label " + index + " has no flying body to show beside.");
            return;
        }
        Show(index, body.GetPosition() + s_BesideBody, BodyLabelHold, size);
    }

    public void ShowNumber(int index, Vector3 position, float hold, float size, int number)
    {
        Transform label = GetLabel(index);
        if (label == null)
            return;
        SpriteText text = label.GetComponent<SpriteText>();
        if (text != null)
            text.SetText(GameNames.NumberLabelPrefix + number.ToString(System.Globalization.CultureInfo.InvariantCulture));
        StartCoroutine(Pop(label, position, hold, size));
    }

    public void Show(int index, Vector3 position, float hold, float size)
    {
        Transform label = GetLabel(index);
        if (label != null)
            StartCoroutine(Pop(label, position, hold, size));
    }

    // Made on first use; a label the scene did not give is logged, not shown.
    public Transform GetLabel(int index)
    {
        if (index < 0 || index >= labels.Length || labelPrefabs[index] == null)
        {
            GameEnvironment.LogError("There is no floating label " + index + ".");
            return null;
        }
        if (labels[index] == null)
            labels[index] = EffectSpawner.Spawn(labelPrefabs[index]);
        return labels[index];
    }

    public static void SetVisible(Transform label, bool on)
    {
        BounceItem.SetRenderersVisible(label, on);
    }

    IEnumerator Pop(Transform label, Vector3 position, float hold, float size)
    {
        SetVisible(label, true);
        label.position = position;
        label.localScale = new Vector3(StartSize, StartSize, 1.0f);
        Quaternion tilt = Quaternion.Euler(0.0f, 0.0f, Random.Range(MinTilt, MaxTilt));
        for (int i = 0; i < PopFrames; ++i)
        {
            Scale(label, Mathf.Lerp(StartSize, size, i / (float)PopFrames), tilt);
            yield return null;
        }
        yield return new WaitForSeconds(hold);
        for (int i = 0; i < PopFrames; ++i)
        {
            Scale(label, Mathf.Lerp(ShrinkFrom, StartSize, i / (float)PopFrames), tilt);
            yield return null;
        }
        SetVisible(label, false);
    }

    static void Scale(Transform label, float s, Quaternion tilt)
    {
        label.localScale = new Vector3(s, s, 1.0f);
        label.localRotation = tilt;
    }
}

// The emitting aura of the body's dash: grows in over 0.2 s of game time
// with its emitters on, wobbles until stopped, then stops emitting.
public class EmitterGlow : MonoBehaviour
{
    const float StartSize = 0.1f;
    const float GrowSeconds = 0.2f;
    const float WobbleSpeed = 10.0f;
    const float WobbleAmount = 0.05f;

    public ParticleEmitter[] emitters;
    public bool stopped;

    public void Play(Transform target)
    {
        StartCoroutine(Follow(target));
        AudioSource sound = audio;
        if (sound != null)
            sound.Play();
    }

    public void Stop()
    {
        stopped = true;
        AudioSource sound = audio;
        if (sound != null)
            sound.Stop();
    }

    void SetEmitting(bool on)
    {
        if (emitters == null)
            return;
        for (int i = 0; i < emitters.Length; ++i)
        {
            if (emitters[i] != null)
                emitters[i].emit = on;
        }
    }

    IEnumerator Follow(Transform target)
    {
        Transform own = transform;
        stopped = false;
        own.position = target.position;
        own.localScale = new Vector3(StartSize, StartSize, 1.0f);
        yield return null;
        RunTimer grow = new RunTimer(GrowSeconds);
        SetEmitting(true);
        while (!grow.IsExpired && target != null)
        {
            float s = Mathf.Lerp(StartSize, 1.0f, grow.Progress);
            own.localScale = new Vector3(s, s, 1.0f);
            own.position = target.position;
            yield return null;
        }
        own.localScale = Vector3.one;
        // A target destroyed under the glow (its level unloaded) ends it as a stop would.
        while (!stopped && target != null)
        {
            float t = Time.time;
            own.localScale = new Vector3(1.0f + WobbleAmount * Mathf.Cos(WobbleSpeed * t),
                                         1.0f + WobbleAmount * Mathf.Sin(WobbleSpeed * t), 1.0f);
            own.position = target.position;
            yield return null;
        }
        SetEmitting(false);
    }
}

// A particle trail behind the body while its speed is above 50. The body
// is looked up until a run holds one: the trail may start before the run.
public class SpeedTrail : MonoBehaviour
{
    const float TrailSpeedSquared = 2500.0f;

    public Transform target;
    public FlyingBody body;
    public Transform cachedTransform;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 5.0f);

    void Start()
    {
        particleEmitter.emit = false;
        cachedTransform = transform;
    }

    void Update()
    {
        if (body == null)
        {
            body = RunController.Instance.body;
            if (body == null)
                return;
        }
        if (target == null)
            target = body.transform;
        bool fast = body.GetVelocity().sqrMagnitude > TrailSpeedSquared;
        if (fast)
            cachedTransform.position = target.position + offset;
        particleEmitter.emit = fast;
    }
}

// Follows the body, once the level has started, while its speed is above 20.
public class SpeedFollower : MonoBehaviour
{
    const float FollowSpeedSquared = 400.0f;

    public Transform cachedTransform;
    public FlyingBody body;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 5.0f);

    void Update()
    {
        if (!LevelStart.Instance.IsStarted())
            return;
        if (body == null)
        {
            body = RunController.Instance.body;
            if (body == null)
                return;
        }
        if (cachedTransform == null)
            cachedTransform = transform;
        if (body.GetVelocity().sqrMagnitude > FollowSpeedSquared)
            cachedTransform.position = body.GetPosition() + offset;
    }
}

// Shows the coin balance, updated when it changes.
public class CoinLabel : MenuElement
{
    public SpriteText label;
    public int shownCoins;

    [Unbuilt("6.165")]
    public override void OnStartHook() { }

    [Unbuilt("6.165")]
    void Update() { }

    [Unbuilt("6.165")]
    public void ShowBalance() { }
}

// Cycles its frames' renderers, one shown at a time, every 0.07 s of game time.
public class BlinkGroup : MonoBehaviour
{
    static readonly WaitForSeconds s_FrameTime = new WaitForSeconds(0.07f);

    public Transform newParent;
    public Component[] frames;

    void Start()
    {
        transform.parent = newParent;
        StartCoroutine(Cycle());
    }

    // The first pass hides frame 0 and shows frame 1; a group without frames
    // is logged and does nothing.
    IEnumerator Cycle()
    {
        if (frames == null || frames.Length == 0)
        {
            GameEnvironment.LogError("The blink group " + name + " has no frames.");
            yield break;
        }
        int i = 0;
        while (true)
        {
            ShowFrame(i, false);
            i = (i + 1) % frames.Length;
            ShowFrame(i, true);
            yield return s_FrameTime;
        }
    }

    void ShowFrame(int index, bool on)
    {
        Renderer shown = frames[index] != null ? frames[index].renderer : null;
        if (shown != null)
            shown.enabled = on;
    }
}
