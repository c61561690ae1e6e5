using KestromEngine;

// What happened to a pointer this frame.
public enum POINTER_EVENT
{
    // Neither moved nor changed its button state.
    IDLE = 0,
    PRESS = 1,
    // Went up after leaving the tap distance.
    RELEASE = 2,
    // Went up without ever leaving the tap distance.
    TAP = 3,
    // Moved while up (mouse and ray pointers; a touch is never up).
    HOVER = 4,
    // Sent by the input manager only, to the object a pointer left.
    LEAVE = 5,
    // Sent by the input manager only, to the object a pointer was pressed on.
    RELEASE_OUTSIDE = 6,
    DRAG = 7,
}

// Usable as flags.
public enum POINTER_KIND
{
    MOUSE = 1,
    TOUCH = 2,
    RAY = 4,
}

// One pointer's state through one frame, as seen through one camera. The
// input manager keeps one per camera and slot and reuses it for every press;
// records travel by value, so a control's changes stay on its own copy.
public struct POINTER_INFO
{
    public POINTER_KIND pointerKind;
    // The finger id of a touch; 0 for the mouse in the mouse modes and the ray.
    public int slot;
    public int pressId;
    public POINTER_EVENT eventType;
    // The last ray test that hit a collider; zero after a miss on press or release.
    public RaycastHit hit;
    public bool isDown;
    // Screen pixels (z = 0) for mouse and touch; the ray pointer's world point.
    public Vector3 screenPos;
    public Vector3 pressPos;
    // Zero on IDLE.
    public Vector3 moveDelta;
    // Until the pointer strays beyond the tap distance from pressPos: TAP or RELEASE.
    public bool withinTap;
    public Ray curRay;
    public Ray lastRay;
    public float maxDistance;
    // The object that owns the pointer; null when none.
    public IUIObject target;
    public int hitMask;
    // Set by a control on its own copy before handing it to its container.
    public bool forwarded;

    // Every field but forwarded.
    public void Copy(POINTER_INFO source)
    {
        bool keptForwarded = forwarded;
        this = source;
        forwarded = keptForwarded;
    }

    // The motion of the first camera's record of a pointer; this record keeps
    // its own kind, slot, rays, ray settings and target, and forgets its hit.
    public void CopyMotion(POINTER_INFO source)
    {
        pressId = source.pressId;
        eventType = source.eventType;
        isDown = source.isDown;
        screenPos = source.screenPos;
        pressPos = source.pressPos;
        moveDelta = source.moveDelta;
        withinTap = source.withinTap;
        hit = new RaycastHit();
    }

    // Starts a new press; kind, slot, ray settings and target stay.
    public void Reuse(int id)
    {
        pressId = id;
        eventType = POINTER_EVENT.IDLE;
        isDown = false;
        screenPos = Vector3.zero;
        pressPos = Vector3.zero;
        moveDelta = Vector3.zero;
        curRay = new Ray();
        lastRay = new Ray();
        hit = new RaycastHit();
        withinTap = true;
    }
}

// What a focused control asks of the on-screen keyboard.
public struct KEYBOARD_INFO
{
    // The engine's keyboard type (iPhoneKeyboardType).
    public int keyType;
    public bool autoCorrect;
    public bool multiLine;
    public bool secureEntry;
    public bool alertStyle;
    public int caret;
}

// Input manager listeners and the handler of pointers that reach no control.
public delegate void PointerHandler(POINTER_INFO ptr);
// A control's input hook: it sees, and may change, the control's own copy first.
public delegate void PointerRefHandler(ref POINTER_INFO ptr);
// Raised by a control, with itself, when it acts or its value changes.
public delegate void ValueChangedHandler(IUIObject control);
// Raised by a focusable control when keyboard input is committed.
public delegate void KeyFocusHandler(IKeyFocusable control);
// The input manager's per-frame polling routine.
public delegate void ActionHandler();
