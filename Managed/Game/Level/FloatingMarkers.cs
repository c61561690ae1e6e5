using System.Collections;
using KestromEngine;

// Bobs in place on a slow vertical sine and now and then throws a sparkle.
public class FloatingMarker : MonoBehaviour
{
    public Transform cachedTransform;
    public int slot;
    public bool bobbing;
    public bool halted;
    // The sine's time offset: the start x, so neighbours bob out of step.
    public float phase;
    public float frequency = 0.75f;
    public float amplitude = 0.25f;
    public float twoPi = 6.2831855f;
    public Vector3 basePosition;

    [Unbuilt("6.152")]
    void Awake() { }

    [Unbuilt("6.152")]
    void Start() { }

    public void StopBobbing()
    {
        bobbing = false;
    }

    [Unbuilt("6.152")]
    public float Offset() { return 0.0f; }

    [Unbuilt("6.152")]
    public void Bob() { }

    public int GetSlot() { return slot; }
    public void SetSlot(int value) { slot = value; }

    [Unbuilt("6.152")]
    IEnumerator BobRoutine() { yield break; }
}

// An ink pickup: bobs like a marker, is pulled to the body while its shield
// is active, and once within 3.5 units jumps to the body, flies to the
// view's upper-left corner shrinking, gives 5 ink and counts one hit.
public class InkDrop : MonoBehaviour
{
    public Transform cachedTransform;
    public Transform target;
    public RunTimer pullTimer;
    public bool active;
    public bool collected;
    public float phase;
    public float frequency = 0.75f;
    public float amplitude = 0.25f;
    public float twoPi = 6.2831855f;
    public Vector3 basePosition;
    public Vector3 startScale;
    public Vector3 startLocalPosition;

    [Unbuilt("6.152")]
    void Awake() { }

    [Unbuilt("6.152")]
    void Start() { }

    [Unbuilt("6.152")]
    public void Rearm() { }

    public void Deactivate()
    {
        active = false;
    }

    [Unbuilt("6.152")]
    public float Offset() { return 0.0f; }

    [Unbuilt("6.152")]
    public void Step() { }

    [Unbuilt("6.152")]
    public void CheckCollect() { }

    [Unbuilt("6.152")]
    IEnumerator Live() { yield break; }

    [Unbuilt("6.152")]
    IEnumerator Collect() { yield break; }
}

// Keeps up to three registered markers in ascending x and tells each its slot.
public class SlotRanker : SingleInstanceBehaviour<SlotRanker>
{
    public FloatingMarker[] slots = new FloatingMarker[3];

    [Unbuilt("6.152")]
    public void Register(FloatingMarker item) { }
}
