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

    void Awake()
    {
        cachedTransform = transform;
        gameObject.AddComponent(typeof(BoundsCache));
    }

    void Start()
    {
        followCamera = LevelStart.Instance.GetFollowCamera();
    }

    public int GetWeight()
    {
        return weight;
    }

    // A copy of a prefab kept inactive has not woken before its first placing.
    public void PlaceAt(Vector3 p)
    {
        transform.position = p;
        gameObject.SetActiveRecursively(true);
        OnPlaced();
        CheckOwner();
    }

    public void Remove()
    {
        gameObject.SetActiveRecursively(false);
        ReturnToOwner();
    }

    // A piece without a lane was made outside the pools: a fault of the scene.
    public void CheckOwner()
    {
        if (owner == null)
            ReportNoOwner();
    }

    public void ReturnToOwner()
    {
        if (owner == null)
            ReportNoOwner();
        else
            owner.Release(this);
    }

    void ReportNoOwner()
    {
        GameEnvironment.LogError(GameNames.PieceWithoutLane + name);
        Debug.Break();
    }

    public bool IsInCameraView()
    {
        return followCamera.IsInView(cachedTransform.position);
    }

    // True once the right edge plus margin is more than 5 units left of the view.
    public bool IsBehindCamera(float margin)
    {
        if (followCamera == null)
            return false;
        return followCamera.IsPastLeft(TopRight() + new Vector3(margin, 0.0f, 0.0f));
    }

    public bool IsBelowCamera()
    {
        return followCamera.IsPastBottom(TopRight());
    }

    public float Width()
    {
        return template.width;
    }

    public float Height()
    {
        return template.height;
    }

    public void SetPosition(Vector3 p)
    {
        cachedTransform.position = p;
    }

    public Vector3 GetPosition()
    {
        return cachedTransform.position;
    }

    public Vector3 TopLeft()
    {
        Vector3 p = cachedTransform.position;
        if (template == null)
            return new Vector3(p.x, p.y, 0.0f);
        return new Vector3(p.x - template.width * 0.5f, p.y + template.height * 0.5f, 0.0f);
    }

    public Vector3 TopRight()
    {
        Vector3 p = cachedTransform.position;
        if (template == null)
            return new Vector3(p.x, p.y, 0.0f);
        return new Vector3(p.x + template.width * 0.5f, p.y + template.height * 0.5f, 0.0f);
    }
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
    // A lane that cannot place says so once, not every frame.
    bool m_Refused;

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

    void Start()
    {
        ready = false;
        StartCoroutine(BuildPools());
    }

    public bool IsReady()
    {
        return ready;
    }

    public FollowCamera GetFollowCamera()
    {
        if (followCamera == null)
            followCamera = LevelStart.Instance.GetFollowCamera();
        return followCamera;
    }

    public int PickIndex()
    {
        return picker.Pick();
    }

    public int IndexOf(PieceTemplate t)
    {
        for (int i = 0; i < templates.Length; ++i)
        {
            if (templates[i] == t)
                return i;
        }
        GameEnvironment.LogError(GameNames.TemplateNotInLane + name);
        return 0;
    }

    // A parked copy when there is one, else a new copy of the prefab.
    public LevelPiece Acquire(PieceTemplate t)
    {
        LevelPiece piece = TakeParked(t);
        if (piece != null)
            return piece;
        Transform made = (Transform)Instantiate(t.prefab, Vector3.zero, Quaternion.identity);
        piece = made.GetComponent<LevelPiece>();
        piece.Attach(this);
        piece.template = t;
        return piece;
    }

    // The piece parked longest, or none.
    public LevelPiece TakeParked(PieceTemplate t)
    {
        RingBuffer pool = pools[IndexOf(t)];
        if (pool.IsEmpty)
            return null;
        return (LevelPiece)pool.Dequeue();
    }

    public void Release(LevelPiece piece)
    {
        RingBuffer pool = pools[IndexOf(piece.template)];
        if (pool.IsFull)
            Destroy(piece.gameObject);
        else
            pool.Enqueue(piece);
    }

    public void Ignore(object argument)
    {
    }

    // A lane places once the run has started and its pools are built; a
    // lane with no prefabs never does.
    protected bool CanPlace()
    {
        if (!ready || !LaneRules.IsStarted())
            return false;
        if (templates.Length > 0)
            return true;
        RefuseOnce(GameNames.LaneWithoutPrefabs);
        return false;
    }

    // How far this frame's pieces may go; below every x while the lane cannot place.
    protected float PlacingReach()
    {
        return CanPlace() ? LaneRules.Reach(GetFollowCamera()) : float.NegativeInfinity;
    }

    protected void RefuseOnce(string reason)
    {
        if (m_Refused)
            return;
        m_Refused = true;
        GameEnvironment.LogError(reason + name);
    }

    // Measures every prefab on a throwaway copy parked far from play, then
    // fills each pool with its prewarmed copies; over two physics steps.
    IEnumerator BuildPools()
    {
        int n = prefabs == null ? 0 : prefabs.Length;
        picker = new WeightedPicker(n);
        LevelPiece[] measured = new LevelPiece[n];
        for (int i = 0; i < n; ++i)
        {
            Transform copy = (Transform)Instantiate(prefabs[i], parkPosition, Quaternion.identity);
            // A level keeps its prefabs inactive; a copy is measured awake.
            copy.gameObject.SetActiveRecursively(true);
            measured[i] = copy.GetComponent<LevelPiece>();
            measured[i].Attach(this);
            picker.Add(measured[i].weight);
        }
        yield return CachedWaits.FixedStep;

        templates = new PieceTemplate[n];
        for (int i = 0; i < n; ++i)
        {
            BoundsCache sizes = measured[i].GetComponent<BoundsCache>();
            Bounds bounds = UseColliderBounds() ? sizes.GetColliderBounds() : sizes.GetRenderBounds();
            templates[i] = new PieceTemplate(prefabs[i], 2.0f * bounds.extents.x, 2.0f * bounds.extents.y);
            Destroy(measured[i].gameObject);
        }
        yield return CachedWaits.FixedStep;

        pools = new RingBuffer[n];
        for (int i = 0; i < n; ++i)
            pools[i] = new RingBuffer(PoolCapacity(i));
        for (int i = 0; i < n; ++i)
        {
            int k = PrewarmCount(i);
            LevelPiece[] made = new LevelPiece[k];
            for (int j = 0; j < k; ++j)
            {
                made[j] = Acquire(templates[i]);
                made[j].PlaceAt(Vector3.zero);
            }
            for (int j = 0; j < k; ++j)
                made[j].Remove();
        }
        ready = true;
    }
}
