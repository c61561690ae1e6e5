using System;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // The input manager in the host: a camera at the origin looking along +z
    // (orthographic, 5 units above and below its axis on a 480 x 320 screen:
    // 32 pixels a unit) sees control A at x = -2 (pixels 144 to 208) and
    // control B at x = +2 (pixels 272 to 336), both 2 units square at depth
    // 5 with trigger boxes. The host feeds recorded touches between calls.
    public static class UIInputChecks
    {
        static UIInputManager s_Manager;
        static RecordingSpriteControl s_A;
        static RecordingSpriteControl s_B;
        static ListenerOwner s_Listener;

        public static string SetUp(Camera camera, string mode)
        {
            return SetUpCameras(mode, camera);
        }

        public static string SetUpTwoCameras(Camera first, Camera second)
        {
            return SetUpCameras("TOUCH_ONLY", first, second);
        }

        static string SetUpCameras(string mode, params Camera[] cameras)
        {
            s_Manager = ControlKit.Manager((INPUT_MODE)Enum.Parse(typeof(INPUT_MODE), mode), cameras);
            s_A = ControlKit.Control<RecordingSpriteControl>("A", new Vector3(-2f, 0f, 5f), 2f);
            s_B = ControlKit.Control<RecordingSpriteControl>("B", new Vector3(2f, 0f, 5f), 2f);
            Check check = new Check();
            BoxCollider box = (BoxCollider)s_A.GetComponent(typeof(BoxCollider));
            check.True(box != null && box.isTrigger, "the controls' colliders are triggers");
            check.Near(new Vector3(2f, 2f, 0f), box != null ? box.size : Vector3.zero, "fitted to the quad");
            return check.Failures();
        }

        // "A[PRESS DRAG] B[RELEASE]".
        public static string Heard()
        {
            return "A[" + s_A.Events() + "] B[" + s_B.Events() + "]";
        }

        // The control that owns a slot's record through the first camera.
        public static string TargetOf(int slot)
        {
            IUIObject target = s_Manager.pointers[0, slot].target;
            return target == null ? "none" : ((Component)target).name;
        }

        public static string ExpectSlotsHeard(string slots)
        {
            StringBuilder heard = new StringBuilder();
            foreach (POINTER_INFO ptr in s_A.heard)
                heard.Append(heard.Length > 0 ? " " : "").Append(ptr.slot);
            Check check = new Check();
            check.Equal(slots, heard.ToString(), "slots heard by A");
            return check.Failures();
        }

        // The first record A heard: a touch press carries no motion, a mouse
        // press its position.
        public static string ExpectPressDelta(float x, float y)
        {
            Check check = new Check();
            check.True(s_A.heard.Count > 0, "A heard the press");
            if (s_A.heard.Count == 0)
                return check.Failures();
            POINTER_INFO press = s_A.heard[0];
            check.Equal(POINTER_EVENT.PRESS, press.eventType, "event");
            check.Near(new Vector3(x, y, 0f), press.moveDelta, "moveDelta");
            check.Near(press.screenPos, press.pressPos, "pressPos");
            check.True(ReferenceEquals(press.target, s_A), "the record's target");
            check.True(press.hit.collider == s_A.collider, "the hit is A's collider");
            return check.Failures();
        }

        // ---- Locking ------------------------------------------------------------------

        public static string Lock()
        {
            s_Manager.LockInput();
            return "";
        }

        public static string ExpectUnlockedAfterExtraUnlocks()
        {
            s_Manager.UnlockInput();
            s_Manager.UnlockInput();
            s_Manager.UnlockInput();
            Check check = new Check();
            check.Equal(0, s_Manager.lockCount, "lock count");
            check.True(!s_Manager.inputLocked, "unlocked");
            s_Manager.LockInput();
            check.True(s_Manager.inputLocked && s_Manager.lockCount == 1, "one lock after the extra unlocks");
            s_Manager.UnlockInput();
            return check.Failures();
        }

        // ---- The ray pointer ------------------------------------------------------------

        // The ray's driving camera moved sideways to x; driven by program (no button).
        public static string AimRay(float x, int rayState)
        {
            s_Manager.rayButtonName = "";
            s_Manager.rayTransform.position = new Vector3(x, 0f, 0f);
            s_Manager.RayState = rayState;
            return "";
        }

        public static string ExpectRayRecordFinite()
        {
            Check check = new Check();
            POINTER_INFO ray = s_Manager.rayPointer;
            bool finite = !float.IsInfinity(ray.screenPos.z) && !float.IsNaN(ray.screenPos.z) &&
                          !float.IsNaN(ray.moveDelta.x) && !float.IsInfinity(ray.moveDelta.z);
            check.True(finite, "the ray point is finite: " + Check.Text(ray.screenPos));
            check.True(float.IsInfinity(ray.maxDistance), "the ray test keeps its endless length");
            check.Equal(0, s_Manager.RayState, "a one-frame press resets the state");
            return check.Failures();
        }

        // ---- Listeners and destroyed objects -------------------------------------------------

        public static string AddListeners()
        {
            s_Listener = Check.Add<ListenerOwner>(Check.Make("Listener", true));
            s_Manager.AddPointerListener(s_Listener.Hear);
            s_Manager.AddPointerListener(s_Listener.Hear);
            s_Manager.RemovePointerListener(s_Listener.Hear);
            return "";
        }

        public static string ListenerHeard()
        {
            return s_Listener != null ? s_Listener.heard.ToString() : "destroyed";
        }

        // The pressed control and the listener's owner go while the press lasts.
        public static string DestroyPressedAndListener()
        {
            Object.DestroyImmediate(s_A.gameObject);
            Object.DestroyImmediate(s_Listener.gameObject);
            s_Listener = null;
            return "";
        }

        // Adding and removing listeners in turn: the lists keep newest first,
        // a removal takes the newest item of its handler and leaves the other
        // list alone, and a handler not listed removes nothing.
        public static string ListenersComeAndGoInOrder()
        {
            Check check = new Check();
            PointerHandler a = ptr => { };
            PointerHandler b = ptr => { };
            PointerHandler c = ptr => { };
            PointerHandler[] handlers = { a, b, c };
            s_Manager.AddPointerListener(a);
            s_Manager.AddPointerListener(b);
            s_Manager.AddPointerListener(a);
            s_Manager.AddPointerListener(c);
            s_Manager.AddRayListener(a);
            check.Equal("caba", Listed(s_Manager.pointerListeners, handlers), "newest first");
            s_Manager.RemovePointerListener(a);
            check.Equal("cba", Listed(s_Manager.pointerListeners, handlers), "the newest a went");
            check.Equal("a", Listed(s_Manager.rayListeners, handlers), "the ray list keeps its a");
            s_Manager.RemovePointerListener(b);
            s_Manager.AddPointerListener(b);
            check.Equal("bca", Listed(s_Manager.pointerListeners, handlers), "b again, in front");
            s_Manager.RemovePointerListener(a);
            s_Manager.RemovePointerListener(a);
            s_Manager.RemoveRayListener(c);
            check.Equal("bc", Listed(s_Manager.pointerListeners, handlers), "a second removal of a does nothing");
            check.Equal("a", Listed(s_Manager.rayListeners, handlers), "c was never a ray listener");
            s_Manager.RemovePointerListener(c);
            s_Manager.RemovePointerListener(b);
            s_Manager.RemoveRayListener(a);
            check.Equal(0, s_Manager.pointerListeners.Count + s_Manager.rayListeners.Count, "all gone");
            s_Manager.AddPointerListener(a);
            check.Equal("a", Listed(s_Manager.pointerListeners, handlers), "a listed again after leaving");
            s_Manager.RemovePointerListener(a);
            return check.Failures();
        }

        // The list's handlers, newest first, as their letters in handlers (a, b, c).
        static string Listed(ZarnLinkedList<PointerListenerItem> list, PointerHandler[] handlers)
        {
            StringBuilder text = new StringBuilder();
            for (PointerListenerItem item = list.Head; item != null; item = (PointerListenerItem)item.next)
            {
                int at = Array.IndexOf(handlers, item.handler);
                text.Append(at >= 0 ? (char)('a' + at) : '?');
            }
            return text.ToString();
        }

        public static string ExpectFreedListenerItems(int count)
        {
            Check check = new Check();
            check.Equal(count, s_Manager.freeListenerItems.Count, "free listener items");
            check.Equal(0, s_Manager.pointerListeners.Count, "listeners left");
            return check.Failures();
        }

        public static string BHeard()
        {
            return s_B.Events();
        }

        // ---- Keyboard focus ------------------------------------------------------------------

        static FocusControl s_Field;

        // A text field in A's place (A leaves it), secure or not.
        public static string SetUpField(bool secure)
        {
            Object.DestroyImmediate(s_A.gameObject);
            s_Field = ControlKit.Control<FocusControl>("Field", new Vector3(-2f, 0f, 5f), 2f);
            s_Field.secure = secure;
            s_Field.content = "pin";
            s_A = s_Field;
            return "";
        }

        public static string FieldCalls()
        {
            return s_Field.Calls();
        }

        public static string ExpectFocus(bool onField)
        {
            Check check = new Check();
            check.True(ReferenceEquals(s_Manager.FocusObject, onField ? s_Field : null),
                       onField ? "the field has the focus" : "no focus");
            check.True((s_Manager.keyboard != null) == onField, onField ? "a keyboard is open" : "no keyboard");
            return check.Failures();
        }

        // The field drops the focus while it applies text.
        public static string DropFocusOnApply()
        {
            s_Field.dropFocusOnApply = true;
            return "";
        }

        // ---- Level loads ----------------------------------------------------------------

        static int s_HooksRun;

        static void CountHook()
        {
            ++s_HooksRun;
        }

        // Locked twice, the field focused with its keyboard open, then the
        // field goes with the old level.
        public static string LeaveALevel()
        {
            s_Manager.LockInput();
            s_Manager.LockInput();
            s_HooksRun = 0;
            UIInputManager.AddLevelLoadHook(CountHook);
            Object.DestroyImmediate(s_Field.gameObject);
            return "";
        }

        public static string ExpectSettledAfterTheLevelLoad()
        {
            UIInputManager.RemoveLevelLoadHook(CountHook);
            Check check = new Check();
            check.Equal(0, s_Manager.lockCount, "lock count");
            check.True(!s_Manager.inputLocked, "unlocked");
            check.True(s_Manager.FocusObject == null && s_Manager.keyboard == null, "no focus, no keyboard");
            check.Equal(1, s_HooksRun, "the kit's level-load hooks ran");
            return check.Failures();
        }

        // The level's manager goes with it and the next level brings its own.
        public static string ReplaceTheManager()
        {
            Camera camera = s_Manager.cameras[0].camera;
            Object.DestroyImmediate(s_Manager.gameObject);
            s_Manager = ControlKit.Manager(INPUT_MODE.TOUCH_ONLY, camera);
            Check check = new Check();
            check.True(ReferenceEquals(UIInputManager.Instance, s_Manager), "the new manager is the instance");
            check.Equal(0, s_Manager.lockCount, "lock count");
            return check.Failures();
        }
    }
}
