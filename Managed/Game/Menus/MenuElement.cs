using KestromEngine;

// Base of everything on the menu layer: drawn by the menu camera, shown and
// hidden through its renderer.
public class MenuElement : MonoBehaviour
{
    public MenuCamera menuCamera;
    public bool visible = true;

    [Unbuilt("6.130")]
    public virtual void Hide() { }

    [Unbuilt("6.130")]
    public virtual void Show() { }

    public virtual void OnStartHook()
    {
    }

    [Unbuilt("6.130")]
    public MenuCamera GetMenuCamera() { return null; }

    [Unbuilt("6.130")]
    void Awake() { }

    [Unbuilt("6.130")]
    void Start() { }
}

// A one-action button: runs OnPress once when a touch begins inside its
// on-screen rectangle, and again only when re-armed.
public class MenuActionBase : MenuElement
{
    public int pressSound;
    public bool pressed;
    public bool pulse;
    public bool fired;
    public bool active = true;
    public Vector3 screenMin;
    public Vector3 screenMax;
    public bool rearm;

    [Unbuilt("6.130")]
    public override void Hide() { }

    [Unbuilt("6.130")]
    public override void Show() { }

    [Unbuilt("6.130")]
    public virtual void OnPress() { }

    [Unbuilt("6.130")]
    public void UpdateScreenRect() { }

    public bool WasFired()
    {
        return fired;
    }

    [Unbuilt("6.130")]
    public void Dim(bool makeActive) { }

    [Unbuilt("6.130")]
    public void Undim() { }

    [Unbuilt("6.130")]
    void Update() { }
}

// The orthographic camera that draws the menu layer only, fitted to the
// screen's aspect.
public class MenuCamera : MonoBehaviour
{
    public Transform cachedTransform;
    public Camera cachedCamera;
    public float baseOrthoSize;
    public float aspect = 1.5f;

    [Unbuilt("6.130")]
    void Start() { }

    [Unbuilt("6.130")]
    public float OrthoSize() { return 0.0f; }

    [Unbuilt("6.130")]
    public float HalfWidth() { return 0.0f; }

    [Unbuilt("6.130")]
    public float Width() { return 0.0f; }

    [Unbuilt("6.130")]
    public float HalfHeight() { return 0.0f; }

    [Unbuilt("6.130")]
    public float Height() { return 0.0f; }

    [Unbuilt("6.130")]
    public Vector3 ToViewport(Vector3 worldPoint) { return Vector3.zero; }
}

// Through which every menu element finds the menu camera.
public class MenuCameraLocator : SingleInstanceBehaviour<MenuCameraLocator>
{
    public MenuCamera menuCamera;

    [Unbuilt("6.130")]
    public override void Init() { }

    [Unbuilt("6.130")]
    public MenuCamera GetMenuCamera() { return null; }
}
