using KestromEngine;

// The five lanes of the play scene place pieces ahead of the camera at x
// positions advanced by noisy gaps; within a run a given x always yields the
// same choice, height and gap. Each lane waits for the run to start and
// its pools to be ready. The reach is the camera's x plus its full view
// width: half a view beyond its right edge.
public static class LaneRules
{
    // Noise at the integer part of x (truncated towards zero) in row `row`.
    public static float NoiseAt(float x, int row)
    {
        return SimplexNoise.Noise01((int)x, row);
    }

    public static bool IsStarted()
    {
        return LevelStart.Instance.IsStarted();
    }

    // Below every x without a camera: nothing is placed.
    public static float Reach(FollowCamera followCamera)
    {
        if (followCamera == null)
            return float.NegativeInfinity;
        return followCamera.transform.position.x + followCamera.Width();
    }
}

// The characters and objects that send the body on again.
public class StrikerLane : PieceSpawner
{
    // Scene data: the shorter gaps of the alternate layout.
    public bool alternate;
    public float nextX = 50.0f;

    public StrikerPiece PlaceStriker(Vector3 p)
    {
        int ix = (int)p.x;
        int index = PickIndex();
        StrikerPiece piece = (StrikerPiece)Acquire(templates[index]);
        // Again on every placement: a reused kind 6 draws a new size.
        piece.Attach(this);
        float height = p.y;
        if (piece.IsDrifting())
            height = Mathf.Lerp(piece.GetMinHeight(), piece.GetMaxHeight(), Mathf.Abs(SimplexNoise.Noise01(ix, 3)));
        piece.PlaceAt(new Vector3(p.x, height, p.z));
        return piece;
    }

    // One striker a frame at most: a camera that jumps is caught up over frames.
    void Update()
    {
        if (!CanPlace() || nextX >= LaneRules.Reach(GetFollowCamera()))
            return;
        PlaceStriker(new Vector3(nextX, 0.0f, 0.0f));
        if (alternate)
            nextX += 10.0f + 35.0f * LaneRules.NoiseAt(nextX, 159);
        else
            nextX += 24.0f + 48.0f * LaneRules.NoiseAt(nextX, 158);
    }
}

public class GroundLane : PieceSpawner
{
    public float nextX = -100.0f;
    // Tiles of 0.1 or less would never advance past their overlap.
    const float Overlap = 0.1f;

    public GroundPiece PlaceTile(Vector3 p)
    {
        GroundPiece tile = (GroundPiece)Acquire(templates[0]);
        tile.PlaceAt(p);
        return tile;
    }

    void Update()
    {
        if (!CanPlace())
            return;
        if (templates[0].width <= Overlap)
        {
            RefuseOnce(GameNames.GroundTooNarrow);
            return;
        }
        float reach = LaneRules.Reach(GetFollowCamera());
        while (nextX < reach)
            nextX += PlaceTile(new Vector3(nextX, 0.0f, 1.0f)).Width() - Overlap;
    }
}

// Ink pickups; the flying body also places ink ahead of itself through it.
public class InkLane : PieceSpawner
{
    public float nextX = 50.0f;
    public Vector3 lastPlaced;

    public bool CanPlaceAt(float x)
    {
        return lastPlaced.x < x - 10.0f;
    }

    // None before the pools are built (the body may ask that early).
    public InkPiece PlaceAt(Vector3 p)
    {
        if (!ready || templates.Length == 0)
            return null;
        int index = Mathf.RoundToInt(LaneRules.NoiseAt(p.x, 0) * (templates.Length - 1));
        InkPiece piece = (InkPiece)Acquire(templates[index]);
        piece.PlaceAt(p);
        lastPlaced = p;
        return piece;
    }

    // The gaps grow with distance: twice as long at x = 1000 as at 0.
    void Update()
    {
        float reach = PlacingReach();
        while (nextX < reach)
        {
            Vector3 p = new Vector3(nextX, 12.5f + 13.5f * LaneRules.NoiseAt(nextX, 191), 1.0f);
            float width = PlaceAt(p).Width();
            nextX += (width + 14.0f + 45.0f * LaneRules.NoiseAt(nextX, 192)) * (1.0f + nextX * 0.001f);
        }
    }
}

public class PowerUpLane : PieceSpawner
{
    public float nextX = 250.0f;

    // The one lane whose choice comes from the engine's random numbers.
    public PowerUpPiece PlacePowerUp(Vector3 p)
    {
        int index = GameEnvironment.RandomInt(0, templates.Length);
        PowerUpPiece piece = (PowerUpPiece)Acquire(templates[index]);
        piece.PlaceAt(p);
        return piece;
    }

    void Update()
    {
        float reach = PlacingReach();
        while (nextX < reach)
        {
            PlacePowerUp(new Vector3(nextX, 9.5f + 15.5f * LaneRules.NoiseAt(nextX, 191), 0.2f));
            nextX += 250.0f + 100.0f * LaneRules.NoiseAt(nextX, 138);
        }
    }
}

public class DecorLane : PieceSpawner
{
    public float nextX;

    public DecorPiece PlaceDecor(Vector3 p)
    {
        int index = Mathf.RoundToInt(LaneRules.NoiseAt(p.x, 0) * (templates.Length - 1));
        DecorPiece piece = (DecorPiece)Acquire(templates[index]);
        piece.PlaceAt(p);
        return piece;
    }

    void Update()
    {
        float reach = PlacingReach();
        while (nextX < reach)
        {
            PlaceDecor(new Vector3(nextX, 0.0f, 2.0f));
            nextX += 10.0f + 20.0f * LaneRules.NoiseAt(nextX, 128);
        }
    }
}

// A striker piece takes its weight, drift and launch figures from the
// actor-setting row of its kind each time it is attached.
public class StrikerPiece : LevelPiece
{
    public int kind;
    public bool drifting;
    public float minHeight;
    public float maxHeight;
    public float driftSpeed;

    const int ResizedKind = 6;

    public override void Attach(PieceSpawner newOwner)
    {
        owner = newOwner;
        if (kind == ResizedKind)
            transform.localScale = Vector3.one * GameEnvironment.RandomFloat(1.0f, 2.0f);
        int row = FindSetting(kind);
        if (row < 0)
        {
            GameEnvironment.LogError(GameNames.StrikerKindMissing + name);
            return;
        }
        ActorSetting setting = GameTables.ActorSettings[row];
        weight = setting.count;
        drifting = setting.flag;
        minHeight = setting.a;
        maxHeight = setting.b;
        driftSpeed = setting.c;
        ApplyLaunchFigures(setting.x, setting.y);
    }

    // The first row of the kind, or -1.
    static int FindSetting(int kind)
    {
        for (int i = 0; i < GameTables.ActorSettings.Length; ++i)
        {
            if (GameTables.ActorSettings[i].kind == kind)
                return i;
        }
        return -1;
    }

    // The row's (x, y) into whichever launch component the piece carries.
    void ApplyLaunchFigures(float x, float y)
    {
        Vector3 velocity = new Vector3(x, y, 0.0f);
        LaunchPad pad = GetComponent<LaunchPad>();
        if (pad != null)
            pad.launchVector = velocity;
        Catcher catcher = GetComponent<Catcher>();
        if (catcher != null)
            catcher.throwVelocity = velocity;
        KickTrigger kick = GetComponent<KickTrigger>();
        if (kick != null)
            kick.SetLaunchVelocity(velocity);
        BounceItem bounce = GetComponent<BounceItem>();
        if (bounce != null)
        {
            bounce.bounceX = x;
            bounce.bounceY = y;
        }
    }

    // A reused striker can kick again.
    public override void OnPlaced()
    {
        KickTrigger kick = GetComponent<KickTrigger>();
        if (kick != null)
            kick.ResetKick();
    }

    public bool IsDrifting() { return drifting; }
    public float GetMinHeight() { return minHeight; }
    public float GetMaxHeight() { return maxHeight; }

    void Update()
    {
        if (!LaneRules.IsStarted())
            return;
        if (drifting)
            cachedTransform.position -= new Vector3(driftSpeed * Time.deltaTime, 0.0f, 0.0f);
        if (IsBehindCamera(10.0f))
            Remove();
    }
}

public class GroundPiece : LevelPiece
{
    void Update()
    {
        if (LaneRules.IsStarted() && IsBehindCamera(50.0f))
            Remove();
    }
}

public class InkPiece : LevelPiece
{
    // A reused piece shows its drops again.
    public override void OnPlaced()
    {
        foreach (Transform child in cachedTransform)
        {
            InkDrop drop = child.GetComponent<InkDrop>();
            if (drop != null)
                drop.Rearm();
        }
    }

    void Update()
    {
        if (LaneRules.IsStarted() && IsBehindCamera(100.0f))
            Remove();
    }
}

// Hands its power number to the flying body that touches it.
public class PowerUpPiece : LevelPiece
{
    public int power;

    const int InkPower = 3;

    public override void OnPlaced()
    {
        Renderer own = renderer;
        if (own != null)
            own.enabled = true;
    }

    void OnTriggerEnter(Collider other)
    {
        FlyingBody body = other.GetComponent<FlyingBody>();
        if (body == null)
            return;
        body.pendingPower.Set(power);
        EffectSpawner.Instance.PlaySingle30(GetPosition());
        if (power == InkPower)
        {
            InkMeter.Instance.FlashGrey();
            SoundCues.Instance.PlayCue23();
        }
        Remove();
    }

    void Update()
    {
        if (LaneRules.IsStarted() && IsBehindCamera(100.0f))
            Remove();
    }
}

// Goes behind the camera even before the run has started.
public class DecorPiece : LevelPiece
{
    void Update()
    {
        if (IsBehindCamera(10.0f))
            Remove();
    }
}
