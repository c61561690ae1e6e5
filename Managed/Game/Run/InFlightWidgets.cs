using System.Collections;
using KestromEngine;

// The play screen's small animated widgets. Every animation eases with the
// overshooting interpolation, so pop-ins swing past their size and settle.

// The ink bar of the play screen with its flashing part and the timer dial
// on its parent; pops in when the body is launched.
public class InkMeter : SingleInstanceBehaviour<InkMeter>
{
    public Transform bar;
    public Transform flashPart;
    public Material flashMaterial;
    public TimerDial dial;
    public float ratio;
    public Vector3 barScale;
    public bool stopUpdates;
    public bool flashing;

    const float PopInSeconds = 0.4f;
    // A bar this near its target snaps to it.
    const float SnapDistance = 0.01f;
    const float BarRate = 5.0f;
    static readonly Color s_Grey = new Color(0.5f, 0.5f, 0.5f, 1.0f);

    public override void Init()
    {
        bar = FindChild(GameNames.GlowChild);
        flashPart = FindChild(GameNames.MeterFlashChild);
        if (flashPart != null && flashPart.renderer != null)
            flashMaterial = flashPart.renderer.material;
        Transform parent = transform.parent;
        dial = parent != null ? parent.GetComponent<TimerDial>() : null;
        if (dial != null)
            dial.MakeChildrenTransparent();
        if (bar != null)
            barScale = bar.localScale;
    }

    Transform FindChild(string childName)
    {
        Transform child = transform.Find(childName);
        if (child == null)
            GameEnvironment.LogError("The ink meter \"" + name + "\" has no child \"" + childName + "\".");
        return child;
    }

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        StartCoroutine(PopIn());
    }

    public void Hide()
    {
        gameObject.SetActiveRecursively(false);
    }

    // The flash part's material is this meter's own copy.
    void OnDestroy()
    {
        if (flashMaterial != null)
            DestroyImmediate(flashMaterial);
    }

    public void StartUpdates()
    {
        stopUpdates = false;
        StartCoroutine(UpdateBar());
    }

    // Ink below 0 shows as an empty bar, not as a bar of its magnitude.
    public float GetRatio()
    {
        return Mathf.Clamp01(PathDrawer.Instance.GetInk() / PathDrawer.MaxInk);
    }

    public float GetLastRatio()
    {
        return ratio;
    }

    public void FlashGrey()
    {
        if (flashing)
            return;
        flashing = true;
        StartCoroutine(Flash(s_Grey, 3, 0.1f));
    }

    public void FlashRed()
    {
        if (flashing)
            return;
        flashing = true;
        SoundCues.Instance.PlayCue21();
        StartCoroutine(Flash(Color.red, 2, 0.05f));
    }

    public void PlayDial(float duration)
    {
        if (dial != null)
            dial.Play(duration);
    }

    IEnumerator PopIn()
    {
        RunTimer timer = new RunTimer(PopInSeconds);
        while (!timer.IsExpired)
        {
            float s = InterpolationMath.OvershootEase(0.1f, 1.0f, timer.Progress);
            transform.localScale = new Vector3(s, s, 1.0f);
            yield return null;
        }
        StartUpdates();
    }

    IEnumerator UpdateBar()
    {
        while (!stopUpdates)
        {
            ratio = GetRatio();
            if (bar != null)
            {
                float target = barScale.y * ratio;
                Vector3 scale = bar.localScale;
                if (Mathf.Abs(scale.y - target) > SnapDistance)
                    scale.y = Mathf.Lerp(scale.y, target, BarRate * Time.deltaTime);
                else
                    scale.y = target;
                bar.localScale = scale;
            }
            yield return null;
        }
    }

    IEnumerator Flash(Color color, int count, float halfTime)
    {
        for (int i = 0; i < count; ++i)
        {
            RunTimer there = new RunTimer(halfTime);
            while (!there.IsExpired)
            {
                SetFlashColor(Color.Lerp(Color.white, color, there.Progress));
                yield return null;
            }
            RunTimer back = new RunTimer(halfTime);
            while (!back.IsExpired)
            {
                SetFlashColor(Color.Lerp(color, Color.white, back.Progress));
                yield return null;
            }
        }
        SetFlashColor(Color.white);
        flashing = false;
    }

    void SetFlashColor(Color color)
    {
        if (flashMaterial != null)
            flashMaterial.color = color;
    }
}

// A needle that sweeps a full turn over a given time while lamps light one
// by one; a second request cuts the sweep short and starts it again.
public class TimerDial : MonoBehaviour
{
    public static float degreesPerLamp = -14.0f;

    public Transform needle;
    public Transform unusedReference;
    public GameObject[] lamps;
    public AudioSource sound;
    public float baseScaleX;
    public int lit;
    public bool busy;
    public bool queued;

    const float PulseSeconds = 0.25f;
    const float SettleSeconds = 0.1f;

    // The material copies made transparent, this dial's own.
    Material[] transparentCopies;

    public void Play(float duration)
    {
        StartCoroutine(Pulse(PulseSeconds));
        if (busy)
            queued = true;
        else
            StartCoroutine(Sweep(duration));
    }

    // At most one lamp a call, and none past the last lamp there is: a dial
    // with fewer lamps than a full turn asks for stays lit to its end.
    public void StepLamps(float angle)
    {
        int n = Mathf.FloorToInt(angle / degreesPerLamp);
        if (n > lit && lamps != null && lit < lamps.Length)
        {
            SetLamp(lamps[lit], true);
            lit += 1;
        }
    }

    public void ResetLamps()
    {
        lit = 0;
        if (lamps == null)
            return;
        foreach (GameObject lamp in lamps)
            SetLamp(lamp, false);
    }

    static void SetLamp(GameObject lamp, bool on)
    {
        if (lamp != null && lamp.renderer != null)
            lamp.renderer.enabled = on;
    }

    public void MakeChildrenTransparent()
    {
        Color clear = new Color(1.0f, 1.0f, 1.0f, 0.0f);
        Renderer[] children = GetComponentsInChildren<Renderer>(true);
        transparentCopies = new Material[children.Length];
        for (int i = 0; i < children.Length; ++i)
        {
            Material own = children[i].material;
            transparentCopies[i] = own;
            if (own != null)
                own.color = clear;
        }
    }

    void OnDestroy()
    {
        if (transparentCopies == null)
            return;
        foreach (Material copy in transparentCopies)
        {
            if (copy != null)
                DestroyImmediate(copy);
        }
    }

    void Start()
    {
        ResetLamps();
        baseScaleX = transform.localScale.x;
    }

    IEnumerator Sweep(float duration)
    {
        busy = true;
        PathDrawer.Instance.EnterSpecialMode();
        if (sound != null)
            sound.Play();
        RunTimer timer = new RunTimer(duration);
        while (!timer.IsExpired && !queued)
        {
            float angle = -360.0f * timer.Progress;
            SetNeedle(angle);
            StepLamps(angle);
            yield return null;
        }
        SetNeedle(0.0f);
        Tween.ValueTo(gameObject, 0.0f, 0.1f);
        yield return new WaitForSeconds(SettleSeconds);
        ResetLamps();
        if (queued)
        {
            queued = false;
            yield return StartCoroutine(Pulse(PulseSeconds));
            yield return StartCoroutine(Sweep(duration));
        }
        busy = false;
        PathDrawer.Instance.LeaveSpecialMode();
        if (sound != null)
            sound.Stop();
    }

    void SetNeedle(float angle)
    {
        if (needle != null)
            needle.localEulerAngles = new Vector3(0.0f, 0.0f, angle);
    }

    IEnumerator Pulse(float duration)
    {
        RunTimer timer = new RunTimer(duration);
        Tween.ValueTo(gameObject, 1.0f, 0.05f);
        while (!timer.IsExpired)
        {
            float s = InterpolationMath.OvershootEase(0.1f, baseScaleX, timer.Progress);
            transform.localScale = new Vector3(s, s, 1.0f);
            yield return null;
        }
        transform.localScale = new Vector3(baseScaleX, baseScaleX, 1.0f);
    }
}

// Pops in by scale and, on request, wobbles a target's rotation.
public class PopAndWobble : MonoBehaviour
{
    public Transform target;
    public float angle;
    public bool stopWobble;
    public float wobbleStart;

    public void Show()
    {
        gameObject.SetActiveRecursively(true);
        StartCoroutine(WidgetMotion.PopIn(transform, 0.0f, 1.0f));
    }

    public void Hide()
    {
        gameObject.active = false;
    }

    public void StartWobble()
    {
        stopWobble = false;
        wobbleStart = Time.time;
        StartCoroutine(Wobble());
    }

    public void StopWobble()
    {
        stopWobble = true;
    }

    public float WobbleAngle()
    {
        return 45.0f + 45.0f * Mathf.Sin((Time.time - wobbleStart) * 6.0f);
    }

    public float GetAngle()
    {
        return angle;
    }

    IEnumerator Wobble()
    {
        while (!stopWobble)
        {
            angle = WobbleAngle();
            if (target != null)
                target.rotation = Quaternion.Euler(0.0f, 0.0f, angle);
            yield return CachedWaits.FixedStep;
        }
    }
}

// Pops in by scale and, on request, pulses a target's width and colour
// between yellow and red.
public class PulseMarker : MonoBehaviour
{
    public Transform target;
    public Renderer pulseRenderer;
    public Material material;
    public float pulse;
    public Vector3 baseScale;
    public bool stopPulse;
    public float pulseStart;

    void Start()
    {
        if (target != null)
            baseScale = target.localScale;
        if (pulseRenderer != null)
            material = pulseRenderer.material;
    }

    public void Show()
    {
        gameObject.active = true;
        StartCoroutine(WidgetMotion.PopIn(transform, 0.1f, 1.0f));
    }

    public void Hide()
    {
        if (pulseRenderer != null)
            pulseRenderer.enabled = false;
        gameObject.active = false;
    }

    public void StartPulse()
    {
        if (pulseRenderer != null)
            pulseRenderer.enabled = true;
        stopPulse = false;
        pulseStart = Time.time;
        StartCoroutine(Pulse());
    }

    public void StopPulse()
    {
        stopPulse = true;
    }

    public float PulseValue()
    {
        return Mathf.Abs(Mathf.Sin((Time.time - pulseStart) * 4.0f));
    }

    public float GetPulse()
    {
        return pulse;
    }

    IEnumerator Pulse()
    {
        while (!stopPulse)
        {
            pulse = PulseValue();
            if (target != null)
            {
                Vector3 scale = target.localScale;
                scale.x = baseScale.x * pulse;
                target.localScale = scale;
            }
            if (material != null)
                material.color = Color.Lerp(Color.yellow, Color.red, pulse * pulse);
            yield return null;
        }
    }
}

// The pop-in the wobbling and pulsing widgets share.
public static class WidgetMotion
{
    public const int PopInSteps = 10;

    // Ten physics steps from a to b; the last scale set is the one at t = 0.9.
    public static IEnumerator PopIn(Transform popped, float a, float b)
    {
        for (int i = 0; i < PopInSteps; ++i)
        {
            float s = InterpolationMath.OvershootEase(a, b, (float)i / PopInSteps);
            popped.localScale = new Vector3(s, s, 1.0f);
            yield return CachedWaits.FixedStep;
        }
    }
}
