using KestromEngine;

// Base of everything on the menu layer: drawn by the menu camera, shown and
// hidden through its renderer.
public class MenuElement : MonoBehaviour
{
    public MenuCamera menuCamera;
    public bool visible = true;

    public virtual void Hide()
    {
        visible = false;
        renderer.enabled = false;
    }

    public virtual void Show()
    {
        visible = true;
        renderer.enabled = true;
    }

    public virtual void OnStartHook()
    {
    }

    // Needs the scene's locator with a menu camera on its object.
    public MenuCamera GetMenuCamera()
    {
        if (menuCamera == null)
            menuCamera = MenuCameraLocator.Instance.GetMenuCamera();
        return menuCamera;
    }

    void Awake()
    {
        gameObject.layer = GameNames.MenuLayer;
    }

    void Start()
    {
        OnStartHook();
    }
}

// A one-action button: runs OnPress once when a touch begins inside its
// on-screen rectangle, and again only when re-armed. Only a touch in the
// frame its finger went down presses; holding or sliding onto the button
// does nothing, and every button under a beginning touch fires together.
public class MenuActionBase : MenuElement
{
    // The pulse's swing about the rest scale, and its angular speed per second.
    public const float PulseAmount = 0.005f;
    public const float PulseSpeed = 6.0f;
    static readonly Color DimmedColor = new Color(0.2f, 0.2f, 0.2f, 1.0f);

    public int pressSound;
    public bool pressed;
    public bool pulse;
    public bool fired;
    public bool active = true;
    public Vector3 screenMin;
    public Vector3 screenMax;
    public bool rearm;
    // The scale the pulse swings about, taken in its first frame: a factor
    // applied to the current scale every frame would drift away from it.
    public Vector3 pulseRestScale;
    public bool pulseRestTaken;

    public override void Hide()
    {
        active = false;
        base.Hide();
    }

    public override void Show()
    {
        active = true;
        base.Show();
    }

    public virtual void OnPress()
    {
        SoundBank.Instance.PlaySound(pressSound);
    }

    // Without a renderer the rectangle stays as it was (zero at first: never pressed).
    public void UpdateScreenRect()
    {
        Renderer shown = renderer;
        if (shown == null)
            return;
        Bounds bounds = shown.bounds;
        Camera view = GetMenuCamera().cachedCamera;
        screenMin = view.WorldToScreenPoint(bounds.min);
        screenMax = view.WorldToScreenPoint(bounds.max);
    }

    public bool WasFired()
    {
        return fired;
    }

    // Greys the button; callers pass false so that it no longer fires.
    public void Dim(bool makeActive)
    {
        renderer.material.color = DimmedColor;
        active = makeActive;
    }

    public void Undim()
    {
        renderer.material.color = Color.white;
        Show();
    }

    void Update()
    {
        if (rearm)
            fired = false;
        pressed = false;
        if (visible && TouchInputManager.Instance.HasTouches())
        {
            UpdateScreenRect();
            pressed = TouchBeganInside(TouchInputManager.Instance.GetTracks());
        }
        // While a screen change runs the screen is leaving: its buttons act
        // no more, so that no press half-acts before its change is dropped.
        if (pressed && !fired && active && !TransitionManager.IsChanging())
        {
            PlayJournal.Note("pressed " + GetType().Name);
            OnPress();
            fired = true;
        }
        if (visible && pulse)
            Pulse();
    }

    // Strictly inside: a touch on the rectangle's edge does not press.
    bool TouchBeganInside(TouchTrack[] tracks)
    {
        for (int i = 0; i < tracks.Length; ++i)
        {
            FakeTouch touch = tracks[i].GetTouch();
            if (touch.phase != TouchInputManager.Began)
                continue;
            Vector2 at = touch.position;
            if (screenMin.x < at.x && at.x < screenMax.x && screenMin.y < at.y && at.y < screenMax.y)
                return true;
        }
        return false;
    }

    void Pulse()
    {
        if (!pulseRestTaken)
        {
            pulseRestScale = transform.localScale;
            pulseRestTaken = true;
        }
        transform.localScale = pulseRestScale * (1.0f + PulseAmount * Mathf.Sin(PulseSpeed * Time.time));
    }
}

// The orthographic camera that draws the menu layer only, its size fitted
// so that a 1.5 aspect's view keeps its width on any screen.
public class MenuCamera : MonoBehaviour
{
    public const float DesignAspect = 1.5f;

    public Transform cachedTransform;
    public Camera cachedCamera;
    public float baseOrthoSize;
    public float aspect = 1.5f;

    void Start()
    {
        float screenAspect = (float)Screen.width / (float)Screen.height;
        camera.orthographicSize *= DesignAspect / screenAspect;
        cachedTransform = transform;
        cachedCamera = camera;
        baseOrthoSize = cachedCamera.orthographicSize;
        aspect = screenAspect;
        cachedCamera.cullingMask = 1 << GameNames.MenuLayer;
    }

    public float OrthoSize()
    {
        return cachedCamera != null ? cachedCamera.orthographicSize : baseOrthoSize;
    }

    public float HalfWidth() { return OrthoSize() * aspect; }

    public float Width() { return 2.0f * OrthoSize() * aspect; }

    public float HalfHeight() { return OrthoSize(); }

    public float Height() { return 2.0f * OrthoSize(); }

    // Where a world point lies in the camera's view, 0..1 on each axis.
    public Vector3 ToViewport(Vector3 worldPoint)
    {
        Vector3 centre = cachedTransform.position;
        return new Vector3(Mathf.InverseLerp(centre.x - HalfWidth(), centre.x + HalfWidth(), worldPoint.x),
                           Mathf.InverseLerp(centre.y - HalfHeight(), centre.y + HalfHeight(), worldPoint.y), 1.0f);
    }
}

// Through which every menu element finds the menu camera: it sits on the
// camera's own object.
public class MenuCameraLocator : SingleInstanceBehaviour<MenuCameraLocator>
{
    public MenuCamera menuCamera;

    public override void Init()
    {
        gameObject.layer = GameNames.MenuLayer;
    }

    public MenuCamera GetMenuCamera()
    {
        if (menuCamera == null)
            menuCamera = GetComponent<MenuCamera>();
        return menuCamera;
    }
}
