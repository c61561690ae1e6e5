using System.Collections;
using KestromEngine;

// A lane's measure of one prefab.
public class PieceTemplate
{
    public Transform prefab;
    public float width;
    public float height;

    public PieceTemplate(Transform prefab, float width, float height)
    {
        this.prefab = prefab;
        this.width = width;
        this.height = height;
    }
}

// A placed piece of the endless level: knows its lane, its template and the
// camera, and goes back to its lane's pool when removed.
public class LevelPiece : MonoBehaviour
{
    public PieceTemplate template;
    public PieceSpawner owner;
    public Transform cachedTransform;
    public FollowCamera followCamera;
    // The piece's odds in its lane's choice, read from the prefab.
    public int weight = 1;

    public virtual void Attach(PieceSpawner newOwner)
    {
        owner = newOwner;
    }

    public virtual void OnPlaced()
    {
    }

    [Unbuilt("6.162")]
    void Awake() { }

    [Unbuilt("6.162")]
    void Start() { }

    public int GetWeight()
    {
        return weight;
    }

    [Unbuilt("6.162")]
    public void PlaceAt(Vector3 p) { }

    [Unbuilt("6.162")]
    public void Remove() { }

    [Unbuilt("6.162")]
    public void CheckOwner() { }

    [Unbuilt("6.162")]
    public void ReturnToOwner() { }

    [Unbuilt("6.162")]
    public bool IsInCameraView() { return false; }

    [Unbuilt("6.162")]
    public bool IsBehindCamera(float margin) { return false; }

    [Unbuilt("6.162")]
    public bool IsBelowCamera() { return false; }

    [Unbuilt("6.162")]
    public float Width() { return 0.0f; }

    [Unbuilt("6.162")]
    public float Height() { return 0.0f; }

    [Unbuilt("6.162")]
    public void SetPosition(Vector3 p) { }

    [Unbuilt("6.162")]
    public Vector3 GetPosition() { return Vector3.zero; }

    [Unbuilt("6.162")]
    public Vector3 TopLeft() { return Vector3.zero; }

    [Unbuilt("6.162")]
    public Vector3 TopRight() { return Vector3.zero; }
}

// A lane's object pools: measures every prefab at start, then keeps one
// first-in first-out pool per prefab with a few copies made ahead, so that
// placing a piece during the flight reuses a parked copy.
public class PieceSpawner : MonoBehaviour
{
    public Transform[] prefabs;
    public PieceTemplate[] templates;
    public RingBuffer[] pools;
    public WeightedPicker picker;
    public FollowCamera followCamera;
    public bool ready;
    // Far from play, where the measuring copies are made.
    public Vector3 parkPosition = new Vector3(666.0f, 666.0f, 666.0f);

    public virtual int PrewarmCount(int prefabIndex)
    {
        return 4;
    }

    public virtual int PoolCapacity(int prefabIndex)
    {
        return 8;
    }

    public virtual bool UseColliderBounds()
    {
        return false;
    }

    [Unbuilt("6.162")]
    void Start() { }

    public bool IsReady()
    {
        return ready;
    }

    [Unbuilt("6.162")]
    public FollowCamera GetFollowCamera() { return followCamera; }

    [Unbuilt("6.162")]
    public int PickIndex() { return 0; }

    [Unbuilt("6.162")]
    public int IndexOf(PieceTemplate t) { return 0; }

    [Unbuilt("6.162")]
    public LevelPiece Acquire(PieceTemplate t) { return null; }

    [Unbuilt("6.162")]
    public LevelPiece TakeParked(PieceTemplate t) { return null; }

    [Unbuilt("6.162")]
    public void Release(LevelPiece piece) { }

    public void Ignore(object argument)
    {
    }

    [Unbuilt("6.162")]
    IEnumerator BuildPools() { yield break; }
}
