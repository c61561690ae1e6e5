using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

// The input manager's pointer sources.
public enum INPUT_MODE
{
    MOUSE_ONLY = 0,
    TOUCH_ONLY = 1,
    // Touches plus the mouse in the last slot: an editor mode; the player runs it as TOUCH_ONLY.
    TOUCH_AND_MOUSE = 2,
    RAY_ONLY = 3,
    MOUSE_AND_RAY = 4,
    TOUCH_AND_RAY = 5,
}

// One camera the input manager casts pointer rays through.
[Serializable]
public class CameraRaySettings
{
    // The main camera when the manager wakes, or a level loads, without one.
    public Camera camera;
    public LayerMask mask = -1;
    public float rayLength = float.PositiveInfinity;
}

// A listener in one of the manager's lists; removed items wait in a free
// list, so adding and removing listeners allocates nothing after warm-up.
public class PointerListenerItem : ZarnListItem
{
    public PointerHandler handler;
    PointerListenerItem prevItem;
    PointerListenerItem nextItem;
    // The items of the same handler in the same list, added before and after this one.
    internal PointerListenerItem olderOfHandler;
    internal PointerListenerItem newerOfHandler;

    public ZarnListItem prev
    {
        get { return prevItem; }
        set { prevItem = (PointerListenerItem)value; }
    }

    public ZarnListItem next
    {
        get { return nextItem; }
        set { nextItem = (PointerListenerItem)value; }
    }
}

// The kit's one source of pointer input, once per scene. Each frame it polls
// the mouse, the touches or a ray driven by a camera's transform into one
// record per camera and slot, ray-tests each record through its camera and
// delivers it to the control under it; a pressed control keeps the pointer
// until it is released. It also owns the keyboard focus, opening the
// on-screen keyboard for a focused control and feeding its text back, and
// holds the font and material of control labels.
//
// Targets, the focus and listeners are held by interface and compared by
// reference; one whose engine object was destroyed (a level load, a Destroy
// while pressed) is dropped before it would be called.
public class UIInputManager : MonoBehaviour
{
    // Devices reporting this model have room for 11 touches; others for 5.
    public const string ElevenTouchModel = "iPad";
    public const string DefaultRayButton = "Fire1";

    static UIInputManager instance;
    static readonly List<Action> levelLoadHooks = new List<Action>();

    public string rayButtonName = DefaultRayButton;
    [NonSerialized] public Transform rayTransform;
    public CameraRaySettings[] cameras = { new CameraRaySettings() };
    public Camera rayDriverCamera;
    // A bitmap font definition.
    public TextAsset labelFont;
    public Material labelFontMaterial;
    // [camera index, slot].
    [NonSerialized] public POINTER_INFO[,] pointers;
    [NonSerialized] public bool[] slotClaimed;
    [NonSerialized] public int[] activeSlots;
    [NonSerialized] public POINTER_INFO rayPointer;
    [NonSerialized] public ActionHandler pollRoutine;
    [NonSerialized] public PointerHandler nonControlHandler;
    [NonSerialized] public ZarnLinkedList<PointerListenerItem> pointerListeners = new ZarnLinkedList<PointerListenerItem>();
    [NonSerialized] public ZarnLinkedList<PointerListenerItem> rayListeners = new ZarnLinkedList<PointerListenerItem>();
    [NonSerialized] public ZarnLinkedList<PointerListenerItem> freeListenerItems =
        new ZarnLinkedList<PointerListenerItem>();
    // Each listener list's newest item of every handler (older ones chained
    // from it), so that removing a listener costs a look-up, not a walk of
    // the whole list.
    [NonSerialized] Dictionary<PointerHandler, PointerListenerItem> pointerListenersByHandler =
        new Dictionary<PointerHandler, PointerListenerItem>();
    [NonSerialized] Dictionary<PointerHandler, PointerListenerItem> rayListenersByHandler =
        new Dictionary<PointerHandler, PointerListenerItem>();
    [NonSerialized] public IUIObject focusObj;
    [NonSerialized] public string keyboardText;
    [NonSerialized] public RaycastHit lastHit;
    [NonSerialized] public IUIObject hitObject;
    [NonSerialized] public POINTER_INFO scratchPointer;
    [NonSerialized] public StringBuilder textBuilder = new StringBuilder();
    [NonSerialized] public iPhoneKeyboard keyboard;
    public INPUT_MODE inputMode = INPUT_MODE.MOUSE_ONLY;
    // Tap distance of mouse and touch, in pixels per axis.
    public float tapSlop = 5f;
    // Tap distance of the ray pointer, in world units.
    public float rayTapSlop = 2f;
    public float rayLength = float.PositiveInfinity;
    public LayerMask rayLayerMask = -1;
    // Only presses of this kind move the keyboard focus: ray presses when set.
    public bool focusFromRay;
    public bool warnOnNonControlHit = true;
    [NonSerialized] public bool inputLocked;
    public bool keyboardAutorotatePortrait = true;
    public bool keyboardAutorotateUpsideDown = true;
    public bool keyboardAutorotateLandscapeLeft = true;
    public bool keyboardAutorotateLandscapeRight = true;
    [NonSerialized] public bool rayButtonDown;
    // With no ray button: 0 up, 1 down for one frame, anything else held down.
    [NonSerialized] public int rayState;
    [NonSerialized] public int slotCount;
    [NonSerialized] public int activeCount;
    [NonSerialized] public int caret;
    [NonSerialized] public KEYBOARD_INFO keyboardInfo;
    [NonSerialized] public int lockCount;
    [NonSerialized] public int pressCounter;
    [NonSerialized] public int pointerCount;
    [NonSerialized] public bool mouseDown;

    // ---- Finding the manager ------------------------------------------------------------

    // Never makes a manager: scenes place one.
    public static UIInputManager Instance
    {
        get
        {
            if (instance == null)
            {
                instance = Object.FindObjectOfType(typeof(UIInputManager)) as UIInputManager;
                if (instance == null && Application.isEditor)
                    KitServices.LogError("The scene has no UI input manager; controls take no input.");
            }
            return instance;
        }
    }

    public static bool Exists { get { return instance != null; } }

    // Run after every level load, after the manager has settled; the kit's
    // registries that hold scene objects clear themselves through them.
    public static void AddLevelLoadHook(Action hook)
    {
        levelLoadHooks.Add(hook);
    }

    public static void RemoveLevelLoadHook(Action hook)
    {
        levelLoadHooks.Remove(hook);
    }

    // ---- Settings and listeners -----------------------------------------------------------

    public void SetNonControlHandler(PointerHandler handler)
    {
        nonControlHandler = handler;
    }

    // Listeners are called newest first.
    public void AddPointerListener(PointerHandler listener)
    {
        AddListener(pointerListeners, listener);
    }

    public void AddRayListener(PointerHandler listener)
    {
        AddListener(rayListeners, listener);
    }

    // Removes one item of the listener; nothing when it is not there.
    public void RemovePointerListener(PointerHandler listener)
    {
        RemoveListener(pointerListeners, listener);
    }

    public void RemoveRayListener(PointerHandler listener)
    {
        RemoveListener(rayListeners, listener);
    }

    public void LockInput()
    {
        inputLocked = true;
        ++lockCount;
    }

    // More unlocks than locks leave the count at 0.
    public void UnlockInput()
    {
        if (--lockCount < 1)
        {
            lockCount = 0;
            inputLocked = false;
        }
    }

    public IUIObject FocusObject
    {
        get { return focusObj; }
        set { ChangeFocus(value); }
    }

    public int Caret
    {
        get { return caret; }
        set { caret = value; }
    }

    public int RayState
    {
        get { return rayState; }
        set { rayState = value; }
    }

    public void WarnNonControl(GameObject hit)
    {
        KitServices.LogWarning("The pointer hit \"" + hit.name + "\", whose collider carries no control.");
    }

    // ---- Engine messages ------------------------------------------------------------------

    public virtual void Awake()
    {
        // A manager destroyed by a level load compares equal to null.
        if (instance != null && !ReferenceEquals(instance, this))
            KitServices.LogError("A second UI input manager woke on \"" + name + "\"; it replaces the first.");
        instance = this;
        if (inputMode == INPUT_MODE.TOUCH_AND_MOUSE)
            inputMode = INPUT_MODE.TOUCH_ONLY;
        if (inputMode == INPUT_MODE.TOUCH_ONLY || inputMode == INPUT_MODE.TOUCH_AND_RAY)
        {
            iPhoneKeyboard.autorotateToPortrait = keyboardAutorotatePortrait;
            iPhoneKeyboard.autorotateToPortraitUpsideDown = keyboardAutorotateUpsideDown;
            iPhoneKeyboard.autorotateToLandscapeLeft = keyboardAutorotateLandscapeLeft;
            iPhoneKeyboard.autorotateToLandscapeRight = keyboardAutorotateLandscapeRight;
            pointerCount = iPhoneSettings.model == ElevenTouchModel ? 11 : 5;
        }
        else
            pointerCount = 1;
        if (cameras == null || cameras.Length == 0)
            cameras = new[] { new CameraRaySettings() };
        FillMissingCameras();
    }

    public virtual void Start()
    {
        pointers = new POINTER_INFO[cameras.Length, pointerCount];
        slotCount = pointerCount;
        activeSlots = new int[slotCount];
        slotClaimed = new bool[slotCount];
        rayTransform = rayDriverCamera != null ? rayDriverCamera.transform : null;
        switch (inputMode)
        {
        case INPUT_MODE.MOUSE_ONLY:
            pollRoutine = PollMouseOnAllCameras;
            SetUpMouseRecords();
            break;
        case INPUT_MODE.TOUCH_ONLY:
            pollRoutine = PollTouches;
            SetUpTouchRecords();
            break;
        case INPUT_MODE.RAY_ONLY:
            pollRoutine = PollRayPointer;
            activeCount = 0;
            SetUpRayRecord();
            break;
        case INPUT_MODE.MOUSE_AND_RAY:
            pollRoutine = PollMouseAndRay;
            SetUpMouseRecords();
            SetUpRayRecord();
            break;
        case INPUT_MODE.TOUCH_AND_RAY:
            pollRoutine = PollTouchesAndRay;
            SetUpTouchRecords();
            SetUpRayRecord();
            break;
        default:
            KitServices.LogError("The UI input manager on \"" + name + "\" has an unknown input mode " +
                                 (int)inputMode + "; it polls no pointers.");
            pollRoutine = null;
            break;
        }
    }

    public virtual void Update()
    {
        if (pollRoutine != null)
            pollRoutine();
        if (focusObj != null)
            PollKeyboard();
        DeliverPointers();
    }

    public virtual void OnLevelWasLoaded(int level)
    {
        FillMissingCameras();
        if (focusObj == null || IsDestroyed(focusObj))
        {
            focusObj = null;
            CloseKeyboard();
        }
        inputLocked = false;
        lockCount = 0;
        for (int i = 0; i < levelLoadHooks.Count; ++i)
            levelLoadHooks[i]();
    }

    // The keyboard opened for this manager's focus goes with it, unless a
    // newer manager took over first.
    public virtual void OnDestroy()
    {
        if (!ReferenceEquals(instance, this))
            return;
        CloseKeyboard();
        instance = null;
    }

    // ---- Tables -------------------------------------------------------------------------

    void FillMissingCameras()
    {
        foreach (CameraRaySettings entry in cameras)
        {
            if (entry != null && entry.camera == null)
                entry.camera = Camera.main;
        }
        if (rayDriverCamera == null)
            rayDriverCamera = cameras[0] != null ? cameras[0].camera : Camera.main;
    }

    void SetUpMouseRecords()
    {
        activeSlots[0] = 0;
        activeCount = 1;
        for (int i = 0; i < cameras.Length; ++i)
            SetUpRecord(ref pointers[i, 0], POINTER_KIND.MOUSE, 0, i);
    }

    void SetUpTouchRecords()
    {
        for (int i = 0; i < cameras.Length; ++i)
        {
            for (int j = 0; j < pointerCount; ++j)
                SetUpRecord(ref pointers[i, j], POINTER_KIND.TOUCH, j, i);
        }
    }

    void SetUpRecord(ref POINTER_INFO ptr, POINTER_KIND kind, int slot, int cameraIndex)
    {
        CameraRaySettings entry = cameras[cameraIndex];
        ptr.pointerKind = kind;
        ptr.slot = slot;
        ptr.maxDistance = entry != null ? entry.rayLength : float.PositiveInfinity;
        ptr.hitMask = entry != null ? (int)entry.mask : -1;
    }

    void SetUpRayRecord()
    {
        rayPointer.pointerKind = POINTER_KIND.RAY;
        rayPointer.slot = 0;
        rayPointer.maxDistance = rayLength;
        rayPointer.hitMask = rayLayerMask;
    }

    // ---- Polling --------------------------------------------------------------------------

    void PollMouseOnAllCameras()
    {
        mouseDown = Input.GetMouseButton(0);
        PointerPolling.PollMouse(ref pointers[0, 0], mouseDown, Input.mousePosition, tapSlop, ref pressCounter);
        NextScreenRay(ref pointers[0, 0], 0);
        for (int i = 1; i < cameras.Length; ++i)
        {
            pointers[i, 0].CopyMotion(pointers[0, 0]);
            NextScreenRay(ref pointers[i, 0], i);
        }
    }

    // A finger id beyond the tables has no slot: that touch is skipped, the
    // frame's others are delivered.
    void PollTouches()
    {
        int count = iPhoneInput.touchCount;
        activeCount = 0;
        for (int k = 0; k < count; ++k)
        {
            iPhoneTouch touch = iPhoneInput.GetTouch(k);
            int slot = touch.fingerId;
            if (slot < 0 || slot >= pointerCount)
                continue;
            activeSlots[activeCount++] = slot;
            PointerPolling.PollTouch(ref pointers[0, slot], touch.phase, touch.position, touch.deltaPosition, tapSlop,
                                     ref pressCounter);
            NextScreenRay(ref pointers[0, slot], 0);
        }
        for (int i = 1; i < cameras.Length; ++i)
        {
            for (int slot = 0; slot < slotCount; ++slot)
            {
                pointers[i, slot].CopyMotion(pointers[0, slot]);
                NextScreenRay(ref pointers[i, slot], i);
            }
        }
    }

    void PollRayPointer()
    {
        if (!string.IsNullOrEmpty(rayButtonName))
            rayButtonDown = Input.GetButton(rayButtonName);
        else
        {
            rayButtonDown = rayState != 0;
            if (rayState == 1)
                rayState = 0;
        }
        if (rayTransform == null)
        {
            if (rayDriverCamera == null)
                return;
            rayTransform = rayDriverCamera.transform;
        }
        Vector3 origin = rayTransform.position, forward = rayTransform.forward;
        PointerPolling.PollRay(ref rayPointer, rayButtonDown, origin, forward, RayDepth(), rayTapSlop, ref pressCounter);
        rayPointer.lastRay = rayPointer.curRay;
        rayPointer.curRay = new Ray(origin, forward);
    }

    void PollMouseAndRay()
    {
        PollMouseOnAllCameras();
        PollRayPointer();
    }

    void PollTouchesAndRay()
    {
        PollTouches();
        PollRayPointer();
    }

    // The ray pointer's point lies at the ray length; with an endless ray,
    // at the driving camera's far clip distance, so records stay finite.
    float RayDepth()
    {
        if (!float.IsInfinity(rayLength))
            return rayLength;
        return rayDriverCamera != null ? rayDriverCamera.farClipPlane : 0f;
    }

    void NextScreenRay(ref POINTER_INFO ptr, int cameraIndex)
    {
        ptr.lastRay = ptr.curRay;
        CameraRaySettings entry = cameras[cameraIndex];
        Camera camera = entry != null ? entry.camera : null;
        ptr.curRay = camera != null ? camera.ScreenPointToRay(ptr.screenPos) : new Ray();
    }

    // ---- Delivery --------------------------------------------------------------------------

    void DeliverPointers()
    {
        if (pointers != null)
        {
            int cameraCount = pointers.GetLength(0);
            for (int i = 0; i < cameraCount; ++i)
            {
                for (int k = 0; k < activeCount; ++k)
                {
                    int slot = activeSlots[k];
                    if (slotClaimed[slot])
                        continue;
                    DeliverPointer(ref pointers[i, slot]);
                    if (!pointerListeners.Empty)
                        CallListeners(pointerListeners, pointers[i, slot]);
                }
            }
        }
        if (inputMode == INPUT_MODE.RAY_ONLY || inputMode == INPUT_MODE.MOUSE_AND_RAY ||
            inputMode == INPUT_MODE.TOUCH_AND_RAY)
        {
            DeliverPointer(ref rayPointer);
            if (!rayListeners.Empty)
                CallListeners(rayListeners, rayPointer);
        }
        if (slotClaimed != null)
        {
            for (int slot = 0; slot < slotClaimed.Length; ++slot)
                slotClaimed[slot] = false;
        }
    }

    void DeliverPointer(ref POINTER_INFO ptr)
    {
        if (ptr.target != null && IsDestroyed(ptr.target))
            ptr.target = null;
        if (nonControlHandler != null && IsOrphaned(nonControlHandler))
            nonControlHandler = null;
        switch (ptr.eventType)
        {
        case POINTER_EVENT.PRESS:
            DeliverPress(ref ptr);
            break;
        case POINTER_EVENT.RELEASE:
        case POINTER_EVENT.TAP:
            DeliverRelease(ref ptr);
            break;
        case POINTER_EVENT.DRAG:
            if (RayTest(ref ptr))
                ptr.hit = lastHit;
            if (ptr.target == null)
                CallNonControlHandler(ptr);
            else if (!inputLocked)
                ptr.target.HandleInput(ptr);
            break;
        case POINTER_EVENT.IDLE:
        case POINTER_EVENT.HOVER:
            DeliverIdleOrHover(ref ptr);
            break;
        }
        if (ptr.target != null && ptr.slot < slotClaimed.Length)
            slotClaimed[ptr.slot] = true;
    }

    void DeliverPress(ref POINTER_INFO ptr)
    {
        if (!RayTest(ref ptr))
        {
            if (inputLocked && ptr.target != null)
                SendAs(ptr.target, ptr, POINTER_EVENT.RELEASE_OUTSIDE);
            ptr.target = null;
            if (FocusRuleAdmits(ptr))
                ClearFocus();
            CallNonControlHandler(ptr);
            return;
        }
        ptr.hit = lastHit;
        hitObject = ControlHit();
        if (!inputLocked)
        {
            if (hitObject != ptr.target && ptr.target != null)
                SendAs(ptr.target, ptr, POINTER_EVENT.LEAVE);
            ptr.target = hitObject;
        }
        else
        {
            if (ptr.target != null)
                SendAs(ptr.target, ptr, POINTER_EVENT.RELEASE_OUTSIDE);
            ptr.target = null;
        }
        if (ptr.target != null)
        {
            if (ptr.target != focusObj && FocusRuleAdmits(ptr))
                ChangeFocus(ptr.target.AcceptsFocus() ? ptr.target : null);
            if (!inputLocked)
                ptr.target.HandleInput(ptr);
            return;
        }
        CallNonControlHandler(ptr);
        if (hitObject == null && warnOnNonControlHit)
            WarnNonControl(lastHit.collider.gameObject);
        if (FocusRuleAdmits(ptr))
            ClearFocus();
    }

    // A pressed control keeps the pointer: a RELEASE elsewhere tells it
    // RELEASE_OUTSIDE and goes to the control under the pointer, which
    // becomes the target; a TAP elsewhere goes to the pressed control only.
    void DeliverRelease(ref POINTER_INFO ptr)
    {
        hitObject = null;
        if (RayTest(ref ptr))
        {
            hitObject = ControlHit();
            ptr.hit = lastHit;
        }
        else
            ptr.hit = new RaycastHit();
        bool release = ptr.eventType == POINTER_EVENT.RELEASE;
        if (hitObject != ptr.target)
        {
            if (ptr.target != null && !inputLocked)
            {
                if (release)
                    SendAs(ptr.target, ptr, POINTER_EVENT.RELEASE_OUTSIDE);
                else
                    ptr.target.HandleInput(ptr);
                ptr.target = hitObject;
            }
            if (release && hitObject != null && !inputLocked)
                hitObject.HandleInput(ptr);
        }
        else if (ptr.target != null)
            ptr.target.HandleInput(ptr);
        if (hitObject == null)
            CallNonControlHandler(ptr);
    }

    void DeliverIdleOrHover(ref POINTER_INFO ptr)
    {
        hitObject = null;
        if (RayTest(ref ptr))
        {
            ptr.hit = lastHit;
            hitObject = ControlHit();
            if (hitObject != null)
            {
                if (!inputLocked)
                    hitObject.HandleInput(ptr);
            }
            else
            {
                CallNonControlHandler(ptr);
                if (warnOnNonControlHit)
                    WarnNonControl(lastHit.collider.gameObject);
            }
        }
        else if (ptr.isDown && ptr.target != null)
        {
            if (!inputLocked)
                ptr.target.HandleInput(ptr);
        }
        else
            CallNonControlHandler(ptr);
        if (ptr.isDown || inputLocked)
            return;
        if (ptr.target != null && ptr.target != hitObject)
            SendAs(ptr.target, ptr, POINTER_EVENT.LEAVE);
        ptr.target = hitObject;
    }

    // LEAVE and RELEASE_OUTSIDE go on a copy: the live record keeps its polled event.
    void SendAs(IUIObject receiver, POINTER_INFO ptr, POINTER_EVENT sent)
    {
        scratchPointer.Copy(ptr);
        scratchPointer.eventType = sent;
        receiver.HandleInput(scratchPointer);
    }

    bool RayTest(ref POINTER_INFO ptr)
    {
        // A record without a camera has no ray to test.
        if (ptr.curRay.direction.sqrMagnitude == 0f)
            return false;
        return Physics.Raycast(ptr.curRay, out lastHit, ptr.maxDistance, ptr.hitMask);
    }

    IUIObject ControlHit()
    {
        Collider hitCollider = lastHit.collider;
        return hitCollider != null ? hitCollider.GetComponent(typeof(IUIObject)) as IUIObject : null;
    }

    void CallNonControlHandler(POINTER_INFO ptr)
    {
        if (nonControlHandler != null)
            nonControlHandler(ptr);
    }

    void CallListeners(ZarnLinkedList<PointerListenerItem> listeners, POINTER_INFO ptr)
    {
        for (bool more = listeners.Rewind(); more; more = listeners.MoveNext())
        {
            PointerListenerItem item = listeners.Cursor;
            if (IsOrphaned(item.handler))
            {
                DropListenerItem(listeners, item);
                continue;
            }
            item.handler(ptr);
        }
    }

    bool FocusRuleAdmits(POINTER_INFO ptr)
    {
        return (ptr.pointerKind == POINTER_KIND.RAY) == focusFromRay;
    }

    // ---- Keyboard focus ----------------------------------------------------------------

    void ClearFocus()
    {
        if (focusObj != null)
            ChangeFocus(null);
    }

    // Only a control that takes keyboard text can be the focus; it starts the
    // keyboard with the text and settings it asks for.
    void ChangeFocus(IUIObject value)
    {
        IKeyFocusable previous = focusObj as IKeyFocusable;
        if (previous != null && !IsDestroyed(focusObj))
            previous.LoseFocus();
        IKeyFocusable focus = value as IKeyFocusable;
        if (value != null && focus == null)
        {
            KitServices.LogError("A control that takes no keyboard text cannot be the keyboard focus.");
            value = null;
        }
        focusObj = value;
        if (focus == null || value == null)
        {
            CloseKeyboard();
            return;
        }
        keyboardInfo = new KEYBOARD_INFO();
        keyboardText = focus.BeginKeyboardInput(ref keyboardInfo) ?? "";
        if (!ReferenceEquals(focusObj, value))
            return;
        if (!Application.isEditor)
            OpenKeyboard();
        caret = keyboardInfo.caret;
        textBuilder.Length = 0;
        textBuilder.Append(keyboardText);
    }

    // A secure entry shows no placeholder: its text would be readable there.
    void OpenKeyboard()
    {
        string placeholder = keyboardInfo.secureEntry ? "" : keyboardText;
        keyboard = iPhoneKeyboard.Open(keyboardText, (iPhoneKeyboardType)keyboardInfo.keyType, keyboardInfo.autoCorrect,
                                       keyboardInfo.multiLine, keyboardInfo.secureEntry, keyboardInfo.alertStyle,
                                       placeholder);
        keyboard.text = keyboardText;
    }

    void CloseKeyboard()
    {
        if (keyboard == null)
            return;
        keyboard.active = false;
        keyboard = null;
    }

    void PollKeyboard()
    {
        if (IsDestroyed(focusObj))
        {
            focusObj = null;
            CloseKeyboard();
            return;
        }
        IKeyFocusable focus = (IKeyFocusable)focusObj;
        if (Application.isEditor)
        {
            EmulateKeyboard(focus);
            return;
        }
        if (keyboard == null)
            return;
        // Done is read first: closing without a change still commits.
        bool done = keyboard.done;
        string shown = keyboard.text;
        if (!done && shown == keyboardText)
            return;
        // The on-screen keyboard reports no insertion point; its edits end
        // at the end of its text, and so does the caret.
        caret = shown != null ? shown.Length : 0;
        string applied = focus.ApplyKeyboardText(shown, ref caret);
        // A focus changed by the control itself ends this poll: the old
        // keyboard is closed and the new focus has its own.
        if (!ReferenceEquals(focusObj, focus))
            return;
        keyboardText = applied;
        if (done)
        {
            focus.CommitKeyboardInput();
            if (ReferenceEquals(focusObj, focus))
                ChangeFocus(null);
            return;
        }
        keyboard.text = applied;
    }

    void EmulateKeyboard(IKeyFocusable focus)
    {
        string typed = Input.inputString;
        if (string.IsNullOrEmpty(typed))
            return;
        keyboardText = PointerPolling.TypeInto(textBuilder, keyboardText ?? "", typed, ref caret);
        keyboardText = focus.ApplyKeyboardText(keyboardText, ref caret);
    }

    // ---- Listener items ----------------------------------------------------------------

    PointerListenerItem TakeListenerItem(PointerHandler listener)
    {
        PointerListenerItem item = freeListenerItems.Head;
        if (item != null)
            freeListenerItems.Remove(item);
        else
            item = new PointerListenerItem();
        item.handler = listener;
        return item;
    }

    Dictionary<PointerHandler, PointerListenerItem> NewestByHandler(ZarnLinkedList<PointerListenerItem> listeners)
    {
        return ReferenceEquals(listeners, rayListeners) ? rayListenersByHandler : pointerListenersByHandler;
    }

    void AddListener(ZarnLinkedList<PointerListenerItem> listeners, PointerHandler listener)
    {
        PointerListenerItem item = TakeListenerItem(listener);
        listeners.Add(item);
        // A null handler is no key; removing one walks the list.
        if (listener == null)
            return;
        Dictionary<PointerHandler, PointerListenerItem> newestByHandler = NewestByHandler(listeners);
        PointerListenerItem older;
        if (newestByHandler.TryGetValue(listener, out older))
        {
            item.olderOfHandler = older;
            older.newerOfHandler = item;
        }
        newestByHandler[listener] = item;
    }

    // The newest item of the listener goes, the one a walk from the front
    // (newest first) would meet first.
    void RemoveListener(ZarnLinkedList<PointerListenerItem> listeners, PointerHandler listener)
    {
        PointerListenerItem item = null;
        if (listener == null)
            item = FirstItemWithoutHandler(listeners);
        else
            NewestByHandler(listeners).TryGetValue(listener, out item);
        if (item != null)
            DropListenerItem(listeners, item);
    }

    static PointerListenerItem FirstItemWithoutHandler(ZarnLinkedList<PointerListenerItem> listeners)
    {
        for (PointerListenerItem item = listeners.Head; item != null; item = (PointerListenerItem)item.next)
        {
            if (item.handler == null)
                return item;
        }
        return null;
    }

    // Out of the list and its handler's chain, and back to the free items.
    void DropListenerItem(ZarnLinkedList<PointerListenerItem> listeners, PointerListenerItem item)
    {
        listeners.Remove(item);
        if (item.newerOfHandler != null)
            item.newerOfHandler.olderOfHandler = item.olderOfHandler;
        else if (item.handler != null)
        {
            Dictionary<PointerHandler, PointerListenerItem> newestByHandler = NewestByHandler(listeners);
            if (item.olderOfHandler != null)
                newestByHandler[item.handler] = item.olderOfHandler;
            else
                newestByHandler.Remove(item.handler);
        }
        if (item.olderOfHandler != null)
            item.olderOfHandler.newerOfHandler = item.newerOfHandler;
        item.olderOfHandler = null;
        item.newerOfHandler = null;
        item.handler = null;
        freeListenerItems.Add(item);
    }

    // ---- Destroyed objects ----------------------------------------------------------------

    // An engine object that was destroyed compares equal to null.
    static bool IsDestroyed(IUIObject held)
    {
        Object engineObject = held as Object;
        return !ReferenceEquals(engineObject, null) && engineObject == null;
    }

    static bool IsOrphaned(Delegate handler)
    {
        Object owner = handler.Target as Object;
        return !ReferenceEquals(owner, null) && owner == null;
    }
}
