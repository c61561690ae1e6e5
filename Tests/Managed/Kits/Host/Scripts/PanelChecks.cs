using System;
using System.Collections;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // Panels in the engine, driven by direct calls and the animation
    // manager's passes: their children, targets, transitions, input locks
    // and the two-state and pointer kinds' answers to pointer records.
    public static class PanelChecks
    {
        // A woken panel of kind T under the parent (none when null).
        public static T Panel<T>(string name, Transform parent, int sortIndex) where T : UIPanelBase
        {
            GameObject owner = Check.Make(name, false);
            if (parent != null)
                owner.transform.parent = parent;
            T panel = Check.Add<T>(owner);
            panel.sortIndex = sortIndex;
            owner.active = true;
            return panel;
        }

        // A started 1 x 1 control under the parent.
        public static RecordingSpriteControl Control(string name, Transform parent)
        {
            RecordingSpriteControl control = ControlKit.Control<RecordingSpriteControl>(name, Vector3.zero, 1f);
            control.transform.parent = parent;
            return control;
        }

        // A finite move on transition i of the panel, its ends recorded as "<name><i>".
        public static void Timed(UIPanelBase panel, int i, float seconds)
        {
            ZarnTransition transition = panel.TransitionList.list[i];
            transition.AddElement(ZarnAnimation.ANIM_TYPE.Position).duration = seconds;
            string mark = panel.name + i;
            transition.AddEndDelegate(t => Callbacks.Add(mark));
        }

        static int SubjectCount(UIPanelBase panel, int i)
        {
            return panel.TransitionList.list[i].SubSubjects.Count;
        }

        public static string ASecondStartCollectsNothing()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            Control("Play", panel.transform);
            Control("Quit", panel.transform);
            panel.Start();
            panel.Start();
            check.Equal(2, panel.childControls.Count, "controls");
            check.Equal(2, panel.transitionTargets.Count, "targets");
            check.Equal(2, SubjectCount(panel, 3), "extra subjects of every transition");
            check.True(panel.TransitionList.list[1].MainSubject == panel.gameObject, "the panel is the main subject");
            return check.Failures();
        }

        // The control below the nested panel is the nested panel's; the outer
        // lists (and animates) it too.
        public static string ANestedPanelClaimsItsControls()
        {
            Check check = new Check();
            UISimplePanel outer = Panel<UISimplePanel>("Outer", null, 0);
            UISimplePanel inner = Panel<UISimplePanel>("Inner", outer.transform, 0);
            RecordingSpriteControl control = Control("Button", inner.transform);
            outer.Start();
            inner.Start();
            check.True(control.Container == (IUIContainer)inner, "the nearest panel contains the control");
            check.True(inner.Container == (IUIContainer)outer, "the outer panel contains the inner");
            check.Equal(2, outer.childControls.Count, "the outer lists the inner panel and its control");
            check.Equal(1, outer.childPanels.Count, "one child panel");
            check.Equal(0, inner.childPanels.Count, "none below the inner");
            return check.Failures();
        }

        public static string AddChildRegistersATargetOnceButListsAControlTwice()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            panel.Start();
            GameObject plain = Check.Make("Plain", true);
            panel.AddChild(plain);
            panel.AddChild(plain);
            check.Equal(1, panel.transitionTargets.Count, "a plain object is a target once");
            check.Equal(0, panel.childControls.Count, "and no child");
            check.Equal(1, SubjectCount(panel, 0), "animated once");
            RecordingSpriteControl control = ControlKit.Control<RecordingSpriteControl>("Late", Vector3.zero, 1f);
            panel.AddChild(control.gameObject);
            panel.AddChild(control.gameObject);
            check.Equal(2, panel.transitionTargets.Count, "the control is a target once");
            check.Equal(2, panel.childControls.Count, "but listed twice");
            check.True(control.Container == (IUIContainer)panel, "contained");
            panel.RemoveChild(control.gameObject);
            check.Equal(1, panel.childControls.Count, "one node removed");
            check.True(control.Container == null, "no longer contained");
            check.Equal(1, SubjectCount(panel, 2), "no longer animated");
            return check.Failures();
        }

        public static string AHidingPanelDeactivatesWhenTheHideEnds()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            panel.deactivateWhenHidden = true;
            Timed(panel, 2, 1f);
            panel.Start();
            panel.StartTransition(UIPanelBase.HideForward);
            ZarnAnimManager.StepRunning(0.5f);
            check.True(panel.gameObject.active, "active while the hide runs");
            ZarnAnimManager.StepRunning(0.6f);
            check.Equal("Menu2 ", Callbacks.Take(), "the hide ended");
            check.True(!panel.gameObject.active, "deactivated at its end");
            panel.StartTransition(UIPanelBase.ShowForward);
            check.True(panel.gameObject.active, "a show activates it first");
            check.Equal(0, panel.childControls.Count, "without collecting again");
            return check.Failures();
        }

        // Cleared before it runs, also when the transition that ended is not the current one.
        public static string TheCompletionHandlerRunsOnce()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            Timed(panel, 2, 1f);
            panel.Start();
            int runs = 0;
            panel.SetCompletionHandler((p, t) => ++runs);
            panel.StartTransition(UIPanelBase.HideForward);
            panel.StartTransition(UIPanelBase.ShowForward);
            check.Equal(1, runs, "the cut hide ran it");
            ZarnAnimManager.StepRunning(1.5f);
            panel.StartTransition(UIPanelBase.HideBack);
            check.Equal(1, runs, "once only");
            check.True(panel.completionHandler == null, "cleared");
            return check.Failures();
        }

        public static string ANameHeldTwiceStartsBothTheSecondCurrent()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            panel.transitions.list[0].name = "Slide";
            panel.transitions.list[2].name = "SLIDE";
            Timed(panel, 0, 1f);
            Timed(panel, 2, 1f);
            panel.Start();
            panel.StartTransition("slide");
            check.Equal("Menu0 ", Callbacks.Take(), "the first started and was cut by the second");
            check.True(panel.currentTransition == panel.transitions.list[2], "the second is current");
            check.Equal(2, panel.currentTransitionIndex, "index");
            panel.StartTransition("nothing");
            check.True(panel.currentTransition == panel.transitions.list[2], "an unknown name starts nothing");
            return check.Failures();
        }

        // Locked until the end, once per run also across a restart; a
        // transition without a subject takes no lock.
        public static string TheInputLockHoldsUntilTheEnd()
        {
            Check check = new Check();
            UIInputManager manager = ControlKit.Manager(INPUT_MODE.MOUSE_ONLY);
            UISimplePanel early = Panel<UISimplePanel>("Early", null, 0);
            early.lockInputDuring[0] = true;
            early.StartTransition(UIPanelBase.ShowForward);
            check.Equal(0, manager.lockCount, "no subject yet: no lock");
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            panel.lockInputDuring[0] = true;
            Timed(panel, 0, 1f);
            panel.Start();
            panel.StartTransition(UIPanelBase.ShowForward);
            panel.StartTransition(UIPanelBase.ShowForward);
            check.Equal(1, manager.lockCount, "one lock across the restart");
            ZarnAnimManager.StepRunning(0.5f);
            check.True(manager.inputLocked, "locked while it runs");
            ZarnAnimManager.StepRunning(0.6f);
            check.Equal(0, manager.lockCount, "unlocked at its end");
            check.True(!manager.inputLocked, "input flows");
            return check.Failures();
        }

        public static string ADestroyedChildLeavesTheTargets()
        {
            Check check = new Check();
            UISimplePanel panel = Panel<UISimplePanel>("Menu", null, 0);
            RecordingSpriteControl control = Control("Gone", panel.transform);
            panel.transitions.list[0].AddElement(ZarnAnimation.ANIM_TYPE.Scale).duration = 1f;
            panel.Start();
            Object.DestroyImmediate(control.gameObject);
            panel.StartTransition(UIPanelBase.ShowForward);
            ZarnAnimManager.StepRunning(0.5f);
            check.Equal(0, panel.transitionTargets.Count, "the dead target left");
            check.Equal(0, SubjectCount(panel, 0), "and every transition's extra subjects");
            check.Equal(1, ZarnAnimManager.Instance.Count, "only the panel animates");
            return check.Failures();
        }

        // ---- The two-state panel --------------------------------------------------------

        static POINTER_INFO Record(POINTER_EVENT kind, int pressId, bool forwarded)
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.pointerKind = POINTER_KIND.MOUSE;
            ptr.eventType = kind;
            ptr.pressId = pressId;
            ptr.forwarded = forwarded;
            return ptr;
        }

        public static string ATwoStatePanelActsOncePerPress()
        {
            Check check = new Check();
            UITwoStatePanel panel = Panel<UITwoStatePanel>("Drawer", null, 0);
            panel.Start();
            panel.ApplyInitialState();
            panel.alwaysShowOnDirectInput = false;
            panel.hideOnPressNowhere = false;
            panel.HandleInput(Record(POINTER_EVENT.TAP, 7, false));
            check.Equal(0, panel.State, "a tap toggles it shown");
            panel.HandleInput(Record(POINTER_EVENT.TAP, 7, false));
            check.Equal(0, panel.State, "the same press acts once");
            panel.HandleInput(Record(POINTER_EVENT.PRESS, 8, false));
            check.Equal(0, panel.State, "a press does not activate");
            panel.HandleInput(Record(POINTER_EVENT.TAP, 8, false));
            check.Equal(1, panel.State, "the next press toggles it hidden");
            panel.HandleInput(Record(POINTER_EVENT.TAP, 9, true));
            check.Equal(0, panel.State, "a control's input shows it");
            panel.HandleInput(Record(POINTER_EVENT.TAP, 10, true));
            check.Equal(0, panel.State, "and does not hide it");
            panel.controlEnabled = false;
            panel.HandleInput(Record(POINTER_EVENT.TAP, 11, false));
            check.Equal(0, panel.State, "a disabled panel ignores records");
            return check.Failures();
        }

        // While shown, the listener hides the panel on a press on nothing or
        // outside it; a press inside keeps it.
        public static string PressesOutsideOrOnNothingHideAShownPanel()
        {
            Check check = new Check();
            UIInputManager manager = ControlKit.Manager(INPUT_MODE.MOUSE_ONLY);
            UITwoStatePanel panel = Panel<UITwoStatePanel>("Drawer", null, 0);
            RecordingSpriteControl inside = Control("Inside", panel.transform);
            RecordingSpriteControl outside = ControlKit.Control<RecordingSpriteControl>("Outside", Vector3.zero, 1f);
            panel.Start();
            panel.ApplyInitialState();
            panel.hideOnPressOutside = true;
            panel.HandleInput(Record(POINTER_EVENT.TAP, 1, false));
            check.Equal(0, panel.State, "shown");
            check.Equal(1, manager.pointerListeners.Count, "a mouse listener");
            PointerHandler listener = manager.pointerListeners.Head.handler;
            POINTER_INFO press = Record(POINTER_EVENT.PRESS, 2, false);
            press.target = inside;
            listener(press);
            check.Equal(0, panel.State, "a press inside keeps it");
            press.target = outside;
            listener(press);
            check.Equal(1, panel.State, "a press outside hides it");
            check.Equal(0, manager.pointerListeners.Count, "the listener left");
            panel.HandleInput(Record(POINTER_EVENT.TAP, 3, false));
            press.target = null;
            press.eventType = POINTER_EVENT.TAP;
            manager.pointerListeners.Head.handler(press);
            check.Equal(0, panel.State, "only presses count");
            press.eventType = POINTER_EVENT.PRESS;
            manager.pointerListeners.Head.handler(press);
            check.Equal(1, panel.State, "a press on nothing hides it");
            return check.Failures();
        }

        // ---- The pointer panel ----------------------------------------------------------

        static POINTER_INFO Drag(float fromX, float toX)
        {
            POINTER_INFO ptr = Record(POINTER_EVENT.DRAG, 1, false);
            ptr.lastRay = new Ray(new Vector3(fromX, 0f, -10f), Vector3.forward);
            ptr.curRay = new Ray(new Vector3(toX, 0f, -10f), Vector3.forward);
            ptr.moveDelta = new Vector3(toX - fromX, 0f, 0f);
            return ptr;
        }

        public static string APointerPanelFollowsANonZeroDrag()
        {
            Check check = new Check();
            UIPointerPanel panel = Panel<UIPointerPanel>("Card", null, 0);
            panel.draggable = true;
            panel.Start();
            panel.HandleInput(Drag(1f, 1f));
            check.Near(Vector3.zero, panel.transform.position, "a zero drag does not move it");
            check.Equal(0, panel.State, "nor change its state");
            panel.HandleInput(Drag(1f, 3f));
            check.Near(new Vector3(2f, 0f, 0f), panel.transform.position, "follows the pointer");
            check.Equal(2, panel.State, "dragged");
            check.True(panel.currentTransition == panel.transitions.list[UIPointerPanel.ToDragged], "dragging transition");
            POINTER_INFO forwarded = Drag(3f, 5f);
            forwarded.forwarded = true;
            panel.HandleInput(forwarded);
            check.Near(new Vector3(2f, 0f, 0f), panel.transform.position, "a control's drag does not move it");
            panel.HandleInput(Record(POINTER_EVENT.HOVER, 1, false));
            check.True(panel.currentTransition == panel.transitions.list[UIPointerPanel.ToOverFromDragged], "over from dragging");
            return check.Failures();
        }
    }
}
