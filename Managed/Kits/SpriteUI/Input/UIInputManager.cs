using KestromEngine;

// One camera the input manager casts pointer rays through.
public class CameraRaySettings
{
    // The main camera when the manager wakes without one.
    public Camera camera;
}

// The kit's input manager, so far only what texts and control labels read of
// it: the default label font and its material, and the UI cameras whose
// first one a text is seen through. Pointer and keyboard input join it here,
// in this file, with the controls that take them.
public class UIInputManager : MonoBehaviour
{
    static UIInputManager s_Instance;

    public CameraRaySettings[] cameras = { new CameraRaySettings() };
    // The font and material that controls give their labels.
    public TextAsset labelFont;
    public Material labelFontMaterial;

    // Never creates a manager: scenes place one.
    public static UIInputManager Instance
    {
        get
        {
            if (s_Instance == null)
                s_Instance = Object.FindObjectOfType(typeof(UIInputManager)) as UIInputManager;
            return s_Instance;
        }
    }

    public static bool Exists { get { return s_Instance != null; } }

    public virtual void Awake()
    {
        if (s_Instance != null && s_Instance != this)
            KitServices.LogError("A second UI input manager woke on \"" + name + "\"; it replaces the first.");
        s_Instance = this;
        if (cameras == null || cameras.Length == 0)
            cameras = new[] { new CameraRaySettings() };
        foreach (CameraRaySettings entry in cameras)
        {
            if (entry != null && entry.camera == null)
                entry.camera = Camera.main;
        }
    }

    public virtual void OnDestroy()
    {
        if (ReferenceEquals(s_Instance, this))
            s_Instance = null;
    }
}
