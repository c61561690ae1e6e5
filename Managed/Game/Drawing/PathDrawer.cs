using KestromEngine;

// Turns the player's finger into drawn lines in the plane z = 0 and keeps
// the ink: 0.2 per unit of line and 4 per finished stroke, refilled at 2 a
// second while the finger is up, at most 100 and possibly below 0. In the
// special mode drawing is free and new lines take the special material.
public class PathDrawer : SingleInstanceBehaviour<PathDrawer>
{
    public const float MaxInk = 100.0f;
    const float InkDropBonus = 5.0f;

    // Numbers the line objects.
    public static int strokeCounter;

    public PathStroke currentStroke;
    public Material normalMaterial;
    public Material specialMaterial;
    public Transform startMarkerPrefab;
    public Transform endMarkerPrefab;
    public Component cachedCamera;
    // Given to new lines by their ribbon.
    public Material currentMaterial;
    public bool drawAlways;
    public Vector3 lastPoint;
    public bool specialMode;
    public bool drawing;
    public float lastAcceptTime;
    public bool lockedUntilRelease;
    public Vector3 lastSample = Vector3.zero;
    public float ink = 100.0f;

    public const float InkPerUnit = 0.2f;
    public const float InkPerStroke = 4.0f;
    public const float RefillPerSecond = 2.0f;
    // The refill starts this long after the last accepted sample.
    public const float RefillDelay = 1.0f;
    // A sample no farther than this from the last one is not taken.
    public const float SampleSpacing = 0.2f;
    // Markers stand this much nearer the camera than the line.
    static readonly Vector3 s_MarkerOffset = new Vector3(0.0f, 0.0f, -1.0f);

    public override void Init()
    {
        currentMaterial = normalMaterial;
    }

    public Material GetCurrentMaterial() { return currentMaterial; }
    public void SetCurrentMaterial(Material material) { currentMaterial = material; }
    public float GetInk() { return ink; }

    // At most 100, with no lower bound; in special mode nothing is taken.
    public void AddInk(float amount)
    {
        if (specialMode && amount < 0.0f)
            return;
        ink = Mathf.Min(ink + amount, MaxInk);
    }

    // An ink drop's worth.
    public void AddInkBonus()
    {
        AddInk(InkDropBonus);
    }

    public void AddInkFraction(float fraction)
    {
        AddInk(MaxInk * fraction);
    }

    // Lines that exist keep their material.
    public void EnterSpecialMode()
    {
        specialMode = true;
        currentMaterial = specialMaterial;
    }

    public void LeaveSpecialMode()
    {
        specialMode = false;
        currentMaterial = normalMaterial;
    }

    public void StartStroke(Vector3 p)
    {
        SoundCues.Instance.PlayCue19();
        GameObject line = new GameObject(GameNames.PathStrokePrefix + strokeCounter);
        strokeCounter += 1;
        line.transform.position = p;
        currentStroke = (PathStroke)line.AddComponent(typeof(PathStroke));
        currentStroke.Begin(p);
        lastPoint = p;
        PlaceMarker(startMarkerPrefab, p, line.transform);
    }

    public void ContinueStroke(Vector3 p)
    {
        currentStroke.AddPoint(p);
        lastPoint = p;
    }

    public void EndStroke()
    {
        if (currentStroke == null)
            return;
        SoundCues.Instance.PlayCue20();
        PlaceMarker(endMarkerPrefab, lastPoint, currentStroke.transform);
        currentStroke.SetFinished();
        currentStroke = null;
    }

    public bool IsCurrentStrokeClosed()
    {
        return currentStroke == null || currentStroke.IsClosed();
    }

    public FollowCamera GetCamera()
    {
        if (cachedCamera == null)
            cachedCamera = LevelStart.Instance.GetFollowCamera();
        return (FollowCamera)cachedCamera;
    }

    static void PlaceMarker(Transform prefab, Vector3 p, Transform line)
    {
        if (prefab == null)
            return;
        Transform marker = (Transform)Instantiate(prefab, p + s_MarkerOffset, Quaternion.identity);
        marker.parent = line;
    }

    void Update()
    {
        RunController run = RunController.Instance;
        if (!run.launched && !drawAlways)
            return;
        bool pressed = Input.touchCount > 0 || Input.GetMouseButton(0);
        if (!drawing && Time.time > lastAcceptTime + RefillDelay)
            AddInk(RefillPerSecond * Time.deltaTime);
        if (pressed)
        {
            Press(run);
            return;
        }
        if (drawing)
            AddInk(-InkPerStroke);
        EndStroke();
        lockedUntilRelease = false;
        drawing = false;
    }

    void Press(RunController run)
    {
        if (lockedUntilRelease)
            return;
        FollowCamera view = GetCamera();
        Camera eye = view != null ? view.camera : null;
        if (eye == null)
            return;
        Vector3 screen = ScreenPoint();
        // The distance from a camera at negative z, looking along +z, to the plane z = 0.
        screen.z = -eye.transform.position.z;
        Vector3 w = eye.ScreenToWorldPoint(screen);
        float d = (lastSample - w).magnitude;
        if (d <= SampleSpacing)
            return;
        if (ink > 0.0f && !run.ended)
        {
            lastSample = w;
            if (!drawing)
            {
                StartStroke(w);
            }
            else if (!IsCurrentStrokeClosed())
            {
                AddInk(-InkPerUnit * d);
                ContinueStroke(w);
            }
            else
            {
                // The body has taken the line under the finger.
                SoundCues.Instance.PlayCue20();
                lockedUntilRelease = true;
            }
            drawing = true;
            lastAcceptTime = Time.time;
        }
        else if (drawing)
        {
            EndStroke();
            lockedUntilRelease = true;
            drawing = false;
        }
        else
        {
            InkMeter.Instance.FlashRed();
        }
    }

    // The first touch, or the mouse when no touch is down (the mouse alone
    // also draws; a touch list it would index is then empty). A finger is on
    // the screen: a point reported past its edges is taken at the edge, so
    // no stroke reaches further than the view.
    static Vector3 ScreenPoint()
    {
        Vector3 point = Input.mousePosition;
        if (Input.touchCount > 0)
        {
            Vector2 touch = Input.GetTouch(0).position;
            point = new Vector3(touch.x, touch.y, 0.0f);
        }
        return new Vector3(Mathf.Clamp(point.x, 0.0f, Screen.width), Mathf.Clamp(point.y, 0.0f, Screen.height), 0.0f);
    }
}
