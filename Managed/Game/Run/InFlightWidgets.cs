using System.Collections;
using KestromEngine;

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

    [Unbuilt("6.136")]
    public override void Init() { }

    [Unbuilt("6.136")]
    public void Show() { }

    [Unbuilt("6.136")]
    public void Hide() { }

    [Unbuilt("6.136")]
    public void StartUpdates() { }

    [Unbuilt("6.136")]
    public float GetRatio() { return 0.0f; }

    public float GetLastRatio()
    {
        return ratio;
    }

    [Unbuilt("6.136")]
    public void FlashGrey() { }

    [Unbuilt("6.136")]
    public void FlashRed() { }

    [Unbuilt("6.136")]
    public void PlayDial(float duration) { }

    [Unbuilt("6.136")]
    IEnumerator PopIn() { yield break; }

    [Unbuilt("6.136")]
    IEnumerator UpdateBar() { yield break; }

    [Unbuilt("6.136")]
    IEnumerator Flash(Color color, int count, float halfTime) { yield break; }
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

    [Unbuilt("6.136")]
    public void Play(float duration) { }

    [Unbuilt("6.136")]
    public void StepLamps(float angle) { }

    [Unbuilt("6.136")]
    public void ResetLamps() { }

    [Unbuilt("6.136")]
    public void MakeChildrenTransparent() { }

    [Unbuilt("6.136")]
    void Start() { }

    [Unbuilt("6.136")]
    IEnumerator Sweep(float duration) { yield break; }

    [Unbuilt("6.136")]
    IEnumerator Pulse(float duration) { yield break; }
}

// Pops in by scale and, on request, wobbles a target's rotation.
public class PopAndWobble : MonoBehaviour
{
    public Transform target;
    public float angle;
    public bool stopWobble;
    public float wobbleStart;

    [Unbuilt("6.136")]
    public void Show() { }

    [Unbuilt("6.136")]
    public void Hide() { }

    [Unbuilt("6.136")]
    public void StartWobble() { }

    public void StopWobble()
    {
        stopWobble = true;
    }

    [Unbuilt("6.136")]
    public float WobbleAngle() { return 0.0f; }

    public float GetAngle()
    {
        return angle;
    }

    [Unbuilt("6.136")]
    IEnumerator PopIn() { yield break; }

    [Unbuilt("6.136")]
    IEnumerator Wobble() { yield break; }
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

    [Unbuilt("6.136")]
    void Start() { }

    [Unbuilt("6.136")]
    public void Show() { }

    [Unbuilt("6.136")]
    public void Hide() { }

    [Unbuilt("6.136")]
    public void StartPulse() { }

    public void StopPulse()
    {
        stopPulse = true;
    }

    [Unbuilt("6.136")]
    public float PulseValue() { return 0.0f; }

    public float GetPulse()
    {
        return pulse;
    }

    [Unbuilt("6.136")]
    IEnumerator PopIn() { yield break; }

    [Unbuilt("6.136")]
    IEnumerator Pulse() { yield break; }
}
