using System.Collections;
using KestromEngine;

// The labels that pop up next to the flying body, one reused object per label kind.
public class FloatingLabels : SingleInstanceBehaviour<FloatingLabels>
{
    public Object[] labelPrefabs;
    public Transform[] labels;

    [Unbuilt("6.165")]
    public override void Init() { }

    [Unbuilt("6.165")]
    public void ShowAtBody(int index) { }

    [Unbuilt("6.165")]
    public void ShowAtBody(int index, float size) { }

    [Unbuilt("6.165")]
    public void ShowNumber(int index, Vector3 position, float hold, float size, int number) { }

    [Unbuilt("6.165")]
    public void Show(int index, Vector3 position, float hold, float size) { }

    [Unbuilt("6.165")]
    public Transform GetLabel(int index) { return null; }

    [Unbuilt("6.165")]
    public static void SetVisible(Transform label, bool on) { }

    [Unbuilt("6.165")]
    IEnumerator Pop(Transform label, Vector3 position, float hold, float size) { yield break; }
}

// The emitting aura of the body's dash: grows in, wobbles until stopped.
public class EmitterGlow : MonoBehaviour
{
    public ParticleEmitter[] emitters;
    public bool stopped;

    [Unbuilt("6.165")]
    public void Play(Transform target) { }

    [Unbuilt("6.165")]
    public void Stop() { }

    [Unbuilt("6.165")]
    IEnumerator Follow(Transform target) { yield break; }
}

// A particle trail behind the body while its speed is above 50.
public class SpeedTrail : MonoBehaviour
{
    public Transform target;
    public FlyingBody body;
    public Transform cachedTransform;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 5.0f);

    [Unbuilt("6.165")]
    void Start() { }

    [Unbuilt("6.165")]
    void Update() { }
}

// Follows the body while its speed is above 20.
public class SpeedFollower : MonoBehaviour
{
    public Transform cachedTransform;
    public FlyingBody body;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 5.0f);

    [Unbuilt("6.165")]
    void Update() { }
}

// Shows the coin balance, updated when it changes.
public class CoinLabel : MenuElement
{
    public SpriteText label;
    public int shownCoins;

    public override void OnStartHook()
    {
        label = GetComponent<SpriteText>();
        ShowBalance();
    }

    void Update()
    {
        if (PlayerProgress.Instance.GetCoins() != shownCoins)
            ShowBalance();
    }

    public void ShowBalance()
    {
        shownCoins = PlayerProgress.Instance.GetCoins();
        if (label != null)
            label.SetText(shownCoins.ToString(System.Globalization.CultureInfo.InvariantCulture));
    }
}

// Cycles its frames' renderers, one shown at a time.
public class BlinkGroup : MonoBehaviour
{
    public Transform newParent;
    public Component[] frames;

    [Unbuilt("6.165")]
    void Start() { }

    [Unbuilt("6.165")]
    IEnumerator Cycle() { yield break; }
}
