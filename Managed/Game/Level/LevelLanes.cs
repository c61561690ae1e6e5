using KestromEngine;

// The five lanes of the play scene place pieces ahead of the camera at x
// positions advanced by noisy gaps; within a run a given x always yields the
// same choice, height and gap. Each lane waits for the run to start and
// its pools to be ready.

// The characters and objects that send the body on again.
public class StrikerLane : PieceSpawner
{
    // Scene data: the shorter gaps of the alternate layout.
    public bool alternate;
    public float nextX = 50.0f;

    [Unbuilt("6.163")]
    public StrikerPiece PlaceStriker(Vector3 p) { return null; }

    [Unbuilt("6.163")]
    void Update() { }
}

public class GroundLane : PieceSpawner
{
    public float nextX = -100.0f;

    [Unbuilt("6.163")]
    public GroundPiece PlaceTile(Vector3 p) { return null; }

    [Unbuilt("6.163")]
    void Update() { }
}

// Ink pickups; the flying body also places ink ahead of itself through it.
public class InkLane : PieceSpawner
{
    public float nextX = 50.0f;
    public Vector3 lastPlaced;

    [Unbuilt("6.163")]
    public bool CanPlaceAt(float x) { return false; }

    [Unbuilt("6.163")]
    public InkPiece PlaceAt(Vector3 p) { return null; }

    [Unbuilt("6.163")]
    void Update() { }
}

public class PowerUpLane : PieceSpawner
{
    public float nextX = 250.0f;

    [Unbuilt("6.163")]
    public PowerUpPiece PlacePowerUp(Vector3 p) { return null; }

    [Unbuilt("6.163")]
    void Update() { }
}

public class DecorLane : PieceSpawner
{
    public float nextX;

    [Unbuilt("6.163")]
    public DecorPiece PlaceDecor(Vector3 p) { return null; }

    [Unbuilt("6.163")]
    void Update() { }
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

    [Unbuilt("6.163")]
    public override void Attach(PieceSpawner newOwner) { }

    [Unbuilt("6.163")]
    public override void OnPlaced() { }

    public bool IsDrifting() { return drifting; }
    public float GetMinHeight() { return minHeight; }
    public float GetMaxHeight() { return maxHeight; }

    [Unbuilt("6.163")]
    void Update() { }
}

public class GroundPiece : LevelPiece
{
    [Unbuilt("6.163")]
    void Update() { }
}

public class InkPiece : LevelPiece
{
    [Unbuilt("6.163")]
    public override void OnPlaced() { }

    [Unbuilt("6.163")]
    void Update() { }
}

// Hands its power number to the flying body that touches it.
public class PowerUpPiece : LevelPiece
{
    public int power;

    [Unbuilt("6.163")]
    public override void OnPlaced() { }

    [Unbuilt("6.163")]
    void OnTriggerEnter(Collider other) { }

    [Unbuilt("6.163")]
    void Update() { }
}

public class DecorPiece : LevelPiece
{
    [Unbuilt("6.163")]
    void Update() { }
}
