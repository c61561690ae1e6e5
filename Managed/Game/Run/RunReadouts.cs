using System.Collections;
using KestromEngine;

// The texts below are the kit's sprite texts.

// The coin balance, shown once at start.
public class CoinsText : MonoBehaviour
{
    public SpriteText label;

    [Unbuilt("6.135")]
    void Start() { }
}

// The best distance, replaced by the run's distance once that is better,
// with the record cue and effect the first time.
public class BestDistanceText : MonoBehaviour
{
    public SpriteText label;
    public string prefix = "Best ";
    public int best;
    public bool recordShown;

    [Unbuilt("6.135")]
    void Awake() { }

    [Unbuilt("6.135")]
    void Start() { }

    [Unbuilt("6.135")]
    void Update() { }
}

public class DistanceText : MonoBehaviour
{
    public SpriteText label;

    [Unbuilt("6.135")]
    void Start() { }

    [Unbuilt("6.135")]
    void Update() { }
}

// Rolls by at most one a frame toward the body's speed.
public class SpeedCounterText : MonoBehaviour
{
    public SpriteText label;
    public FlyingBody body;
    public int shown;

    [Unbuilt("6.135")]
    void Start() { }

    [Unbuilt("6.135")]
    void Update() { }
}

// A needle that follows the body's speed and seven lamps lit every eighth frame.
public class Speedometer : MonoBehaviour
{
    public Renderer[] lamps = new Renderer[7];
    public Transform needle;
    public float angle;

    [Unbuilt("6.135")]
    void Start() { }

    [Unbuilt("6.135")]
    void Update() { }
}

// The ink drops collected in the run, counted up one a frame in the menu
// camera's corner with a pulsing icon.
public class CornerBadge : MenuElement
{
    public Object[] badgePrefabs;
    public Transform badge;
    public SpriteText label;
    public int shown;
    public bool animating;
    public float lastChange;
    public Vector3 badgeScale = new Vector3(0.5f, 0.5f, 1.0f);

    [Unbuilt("6.135")]
    public Vector3 CornerPosition() { return Vector3.zero; }

    [Unbuilt("6.135")]
    public void PlaceInCorner() { }

    public Transform GetBadge()
    {
        return badge;
    }

    [Unbuilt("6.135")]
    public override void OnStartHook() { }

    [Unbuilt("6.135")]
    void Update() { }

    [Unbuilt("6.135")]
    public void Refresh() { }

    [Unbuilt("6.135")]
    IEnumerator Pulse() { yield break; }
}
