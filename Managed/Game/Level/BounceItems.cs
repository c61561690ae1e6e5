using System.Collections;
using KestromEngine;

// A one-shot level object: the flying body that enters it bounces with the
// item's factors; the item shows an effect, a label and a sound by its kind
// and hides until rearmed.
public class BounceItem : MonoBehaviour
{
    public int kind;
    public bool used;
    public float bounceX = 0.5f;
    public float bounceY = 0.5f;

    public void SetBounceFactors(float x, float y)
    {
        bounceX = x;
        bounceY = y;
    }

    [Unbuilt("6.155")]
    public static void SetRenderersVisible(Transform root, bool on) { }

    [Unbuilt("6.155")]
    public void Fire(Transform other) { }

    [Unbuilt("6.155")]
    public void Rearm() { }

    [Unbuilt("6.155")]
    void OnTriggerEnter(Collider other) { }
}

// The auras the effect spawner puts on the flying body while a power runs:
// each grows in with an overshoot, then wobbles or pulses until stopped,
// and hides.

// Shows a named child's renderer and follows the target's position.
public class FollowHalo : MonoBehaviour
{
    public Renderer childRenderer;
    public bool stop;

    [Unbuilt("6.155")]
    void Awake() { }

    [Unbuilt("6.155")]
    public void Play(Transform target) { }

    public void Stop()
    {
        stop = true;
    }

    [Unbuilt("6.155")]
    IEnumerator Aura(Transform target) { yield break; }
}

// Shows its own renderer, parented to the target.
public class AttachedHalo : MonoBehaviour
{
    public bool stop;

    [Unbuilt("6.155")]
    void Awake() { }

    [Unbuilt("6.155")]
    public void Play(Transform target) { }

    public void Stop()
    {
        stop = true;
    }

    [Unbuilt("6.155")]
    IEnumerator Aura(Transform target) { yield break; }
}

// Shows its own renderer and follows the target's position.
public class FollowGlow : MonoBehaviour
{
    public bool stop;

    [Unbuilt("6.155")]
    void Awake() { }

    [Unbuilt("6.155")]
    public void Play(Transform target) { }

    public void Stop()
    {
        stop = true;
    }

    [Unbuilt("6.155")]
    IEnumerator Aura(Transform target) { yield break; }
}

// Shows all its children's renderers with a sound and pulses.
public class PulseGlow : MonoBehaviour
{
    public Renderer[] renderers;
    public AudioSource sound;
    public bool stop;

    [Unbuilt("6.155")]
    void Awake() { }

    [Unbuilt("6.155")]
    public void Play(Transform target) { }

    [Unbuilt("6.155")]
    public void Stop() { }

    [Unbuilt("6.155")]
    IEnumerator Aura(Transform target) { yield break; }
}

// Shows a named child's renderer, parented to the target.
public class AttachedGlow : MonoBehaviour
{
    public Renderer childRenderer;
    public bool stop;

    [Unbuilt("6.155")]
    void Awake() { }

    [Unbuilt("6.155")]
    public void Play(Transform target) { }

    public void Stop()
    {
        stop = true;
    }

    [Unbuilt("6.155")]
    IEnumerator Aura(Transform target) { yield break; }
}
