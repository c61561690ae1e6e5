using System.Collections;
using KestromEngine;

// While the flying body is above the view, shows how far above it is with
// a marker that follows the body; grows in and shrinks out, never both at once.
public class OffscreenHeightIndicator : MonoBehaviour
{
    public Component marker;
    public FollowCamera followCamera;
    public Transform cachedTransform;
    public SpriteText heightText;
    public FlyingBody body;
    public bool shown = true;
    public Vector3 restScale;
    public bool busy;
    public Vector3 markerOffset = new Vector3(0.0f, 0.0f, -10.0f);

    // The height the text shows, so that it is formatted only when it changes.
    int m_ShownHeight = int.MinValue;

    const int GrowSteps = 10;
    const int ShrinkSteps = 4;
    const float SmallestScale = 0.1f;
    const float LeadOffset = -15.0f;

    void Awake()
    {
        cachedTransform = transform;
        Transform child = cachedTransform.Find(GameNames.HeightTextChild);
        if (child != null)
            heightText = child.GetComponent<SpriteText>();
    }

    void Start()
    {
        restScale = cachedTransform.localScale;
        followCamera = LevelStart.Instance.GetFollowCamera();
        SetChildrenActive(false);
    }

    void Update()
    {
        if (body == null)
        {
            body = RunController.Instance.body;
            return;
        }
        if (followCamera == null)
            return;
        Vector3 point = body.GetFramePoint();
        if (marker != null)
            marker.transform.position = point + markerOffset;
        Vector3 local = cachedTransform.localPosition;
        cachedTransform.localPosition = new Vector3(followCamera.LeadRatio() * LeadOffset, local.y, local.z);
        int d = HeightAboveView(point.y);
        ShowHeight(d);
        if (followCamera.IsPastLeft(body.GetPosition()))
            HideIndicator();
        else if (d > 1 && !shown)
            ShowIndicator();
        else if (d <= 1 && shown)
            HideIndicator();
    }

    // Halves go to the even neighbour: 0.5 above the edge reads 0.
    public int HeightAboveView(float y)
    {
        return Mathf.RoundToInt(y - (followCamera.transform.position.y + followCamera.HalfHeight()));
    }

    void ShowHeight(int d)
    {
        if (d == m_ShownHeight || heightText == null)
            return;
        m_ShownHeight = d;
        heightText.SetText(d > 0 ? d.ToString(System.Globalization.CultureInfo.InvariantCulture) : "");
    }

    public void ShowIndicator()
    {
        if (shown)
            return;
        shown = true;
        StartCoroutine(Grow());
    }

    public void HideIndicator()
    {
        if (!shown)
            return;
        shown = false;
        StartCoroutine(Shrink());
    }

    public void SetChildrenActive(bool active)
    {
        foreach (Transform child in cachedTransform)
            child.gameObject.active = active;
    }

    // Grow and shrink never overlap: the later one waits for the earlier.
    IEnumerator Grow()
    {
        while (busy)
            yield return CachedWaits.FixedStep;
        busy = true;
        SetChildrenActive(true);
        for (int i = 0; i < GrowSteps; ++i)
        {
            cachedTransform.localScale = restScale * InterpolationMath.OvershootEase(SmallestScale, 1.0f, (float)i / GrowSteps);
            yield return CachedWaits.FixedStep;
        }
        busy = false;
    }

    IEnumerator Shrink()
    {
        while (busy)
            yield return CachedWaits.FixedStep;
        busy = true;
        for (int i = 0; i < ShrinkSteps; ++i)
        {
            float k = Mathf.Lerp(SmallestScale, 1.0f, (float)(ShrinkSteps - i) / ShrinkSteps);
            cachedTransform.localScale = restScale * k;
            yield return CachedWaits.FixedStep;
        }
        SetChildrenActive(false);
        busy = false;
    }
}

// Sits at the flying body while the body is above the view.
public class BodyMarker : MonoBehaviour
{
    public FollowCamera followCamera;
    public FlyingBody body;
    public Transform cachedTransform;
    public Renderer markerRenderer;
    public Vector3 offset = new Vector3(0.0f, 0.0f, 50.0f);

    void Start()
    {
        cachedTransform = transform;
        foreach (Transform child in cachedTransform)
        {
            Renderer found = child.renderer;
            if (found != null)
            {
                markerRenderer = found;
                break;
            }
        }
    }

    void Update()
    {
        if (body == null)
        {
            body = RunController.Instance.body;
            return;
        }
        if (followCamera == null)
        {
            followCamera = LevelStart.Instance.GetFollowCamera();
            return;
        }
        Vector3 p = body.GetPosition();
        bool above = followCamera.IsPastTop(p);
        if (markerRenderer != null)
            markerRenderer.enabled = above;
        if (above)
            cachedTransform.position = p + offset;
    }
}
