using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // Destroys what it is given, once, when its object wakes or is switched off.
    public class DestroysOnCue : MonoBehaviour
    {
        public GameObject onEnable;
        public GameObject onDisable;

        void OnEnable() { Strike(ref onEnable); }
        void OnDisable() { Strike(ref onDisable); }

        static void Strike(ref GameObject target)
        {
            GameObject struck = target;
            target = null;
            if (struck != null)
                KestromEngine.Object.DestroyImmediate(struck);
        }
    }

    // A horizontal list of list buttons 2 wide behind a window 5 wide.
    public static class ScrollListChecks
    {
        static ScrollList s_List;

        // A frame's drag of 2 units (64 px at 32 px a unit) to the left.
        static POINTER_INFO DragOfTwoLeft()
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.eventType = POINTER_EVENT.DRAG;
            ptr.isDown = true;
            ptr.screenPos = new Vector3(-64f, 0f, 0f);
            ptr.moveDelta = new Vector3(-64f, 0f, 0f);
            ptr.lastRay = new Ray(new Vector3(0f, 0f, -10f), Vector3.forward);
            ptr.curRay = new Ray(new Vector3(-2f, 0f, -10f), Vector3.forward);
            return ptr;
        }

        static ListButton Item(string name)
        {
            GameObject owner = Check.Make(name, false);
            ListButton button = Check.Add<ListButton>(owner);
            button.width = 2f;
            button.height = 2f;
            button.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            button.stateAnims = new[] { AnimKit.State("Normal", 1), AnimKit.State("Over", 1), AnimKit.State("Active", 1),
                                        AnimKit.State("Disabled", 1) };
            owner.active = true;
            return button;
        }

        public static string MakeList(int count)
        {
            GameObject owner = Check.Make("List", true);
            s_List = Check.Add<ScrollList>(owner);
            s_List.windowSize = new Vector2(5f, 3f);
            s_List.tapDistance = 5f;
            for (int i = 0; i < count; ++i)
                s_List.AddItem(Item("Item " + i));
            return "";
        }

        // "3c 4 5 6c": the active items, c for a clipped one; hidden ones are inactive.
        static string Shown()
        {
            StringBuilder shown = new StringBuilder();
            for (int i = 0; i < s_List.Count; ++i)
            {
                ListButton item = (ListButton)s_List.GetItem(i);
                if (!item.gameObject.active)
                    continue;
                shown.Append(shown.Length > 0 ? " " : "").Append(i).Append(item.Clipped ? "c" : "");
                if (item.IsHidden())
                    shown.Append("h");
            }
            return shown.ToString();
        }

        public static string HalfWayShowsTheMiddleFourClippingTheEnds()
        {
            Check check = new Check();
            check.Equal(20f, s_List.RowLength, "row");
            check.Near(1f / 6f, s_List.overscrollAllowance, 1e-6f, "allowance");
            check.Equal("0c 1 2c", Shown(), "at the start");
            s_List.ScrollTo(0.5f);
            check.Near(new Vector3(-7.5f, 0f, 0f), s_List.itemRoot.transform.localPosition, "the row moved by half its play");
            check.Equal("3c 4 5 6c", Shown(), "half way");
            check.Equal(4, s_List.visibleItems.Count, "visible");
            check.Equal(0, s_List.scratchItems.Count, "the work list is empty between passes");
            return check.Failures();
        }

        public static string InsertingBeforeTheStartGoesFirst()
        {
            Check check = new Check();
            ListButton front = Item("Front");
            s_List.InsertItem(front, -1);
            check.Equal(0, front.Index, "index");
            check.True(ReferenceEquals(s_List.GetItem(0), front), "first");
            check.Near(new Vector3(-1.5f, 0f, 0f), front.transform.localPosition, "its left edge at the window's");
            check.Equal(1, s_List.GetItem(1).Index, "the rest moved up");
            return check.Failures();
        }

        // Scripts destroy a shown item, the selected one, then the last
        // (hidden) one while the list holds them: drags, an append, a
        // selection and a clear go on over the items left, laid out again in order.
        public static string ItemsAScriptDestroyedLeaveTheList()
        {
            Check check = new Check();
            s_List.SetSelectedItem(4);
            KestromEngine.Object.DestroyImmediate(s_List.GetItem(1).gameObject);
            KestromEngine.Object.DestroyImmediate(s_List.GetItem(4).gameObject);
            try
            {
                s_List.ScrollDragged(DragOfTwoLeft());
                s_List.ScrollDragged(DragOfTwoLeft());
                check.Equal(8, s_List.Count, "the destroyed items left");
                check.True(s_List.SelectedItem == null, "the destroyed selection went with its item");
                StringBuilder indexes = new StringBuilder();
                for (int i = 0; i < s_List.Count; ++i)
                    indexes.Append(s_List.GetItem(i).Index);
                check.Equal("01234567", indexes.ToString(), "indexes in order");
                check.Equal(16f, s_List.RowLength, "row of the items left");
                KestromEngine.Object.DestroyImmediate(s_List.GetItem(7).gameObject);
                ListButton added = Item("Added");
                s_List.AddItem(added);
                check.Equal(7, added.Index, "appended after the last item left");
                check.Near(new Vector3(12.5f, 0f, 0f), added.transform.localPosition, "placed after it");
                KestromEngine.Object.DestroyImmediate(s_List.GetItem(0).gameObject);
                s_List.SetSelectedItem(0);
                s_List.ScrollTo(1f);
                s_List.ClearList(true);
                check.Equal(0, s_List.Count, "cleared");
            }
            catch (Exception exception)
            {
                check.True(false, "threw " + exception.GetType().Name + ": " + exception.Message);
            }
            return check.Failures();
        }

        // Input hooks that destroy what they belong to (an item, the list, a
        // button) end the event there: nothing throws.
        public static string HooksDestroyingTheirControlEndTheEvent()
        {
            Check check = new Check();
            ListButton item = (ListButton)s_List.GetItem(1);
            GameObject itemObject = item.gameObject;
            item.SetInputHook((ref POINTER_INFO ptr) => KestromEngine.Object.DestroyImmediate(itemObject));
            Feed(check, item, POINTER_EVENT.TAP, "an item destroying itself");
            check.True(itemObject == null, "the item went");

            GameObject list = s_List.gameObject;
            s_List.SetInputHook((ref POINTER_INFO ptr) => KestromEngine.Object.DestroyImmediate(list));
            Feed(check, s_List, POINTER_EVENT.DRAG, "a list destroying itself");
            check.True(list == null, "the list went");

            SpriteButton button = ControlKit.Control<SpriteButton>("Button", Vector3.zero, 1f);
            GameObject buttonObject = button.gameObject;
            button.SetInputHook((ref POINTER_INFO ptr) => KestromEngine.Object.DestroyImmediate(buttonObject));
            Feed(check, button, POINTER_EVENT.TAP, "a button destroying itself");
            return check.Failures();
        }

        static void Feed(Check check, IUIObject control, POINTER_EVENT kind, string what)
        {
            POINTER_INFO ptr = kind == POINTER_EVENT.DRAG ? DragOfTwoLeft() : new POINTER_INFO();
            ptr.eventType = kind;
            ptr.withinTap = kind == POINTER_EVENT.TAP;
            try
            {
                control.HandleInput(ptr);
            }
            catch (Exception exception)
            {
                check.True(false, what + " threw " + exception.GetType().Name + ": " + exception.Message);
            }
        }

        // Scripts of an item that run while it is added (as it wakes, as it
        // is hidden) destroy it, the list's last item or the list: adding
        // stops, or goes on over the items left, and nothing throws.
        public static string ItemScriptsDestroyingWhileItIsAddedLeaveTheListSound()
        {
            Check check = new Check();
            int count = s_List.Count;
            ListButton waking = Item("Waking");
            waking.gameObject.active = false;
            Cue(waking).onEnable = waking.gameObject;
            Add(check, waking, "an item destroying itself as it wakes");
            check.Equal(count, s_List.Count, "the destroyed item is not added");

            ListButton hiding = Item("Hiding");
            Cue(hiding).onDisable = s_List.GetItem(s_List.Count - 1).gameObject;
            Add(check, hiding, "an item destroying the last one as it is hidden");
            check.Equal(count, s_List.Count, "the last item gone, the new one added");
            check.True(ReferenceEquals(s_List.GetItem(s_List.Count - 1), hiding), "the new one last");

            ListButton ending = Item("Ending");
            GameObject list = s_List.gameObject;
            Cue(ending).onDisable = list;
            Add(check, ending, "an item destroying the list as it is hidden");
            check.True(list == null, "the list went");
            return check.Failures();
        }

        static DestroysOnCue Cue(ListButton item)
        {
            return item.gameObject.AddComponent<DestroysOnCue>();
        }

        static void Add(Check check, ListButton item, string what)
        {
            try
            {
                s_List.AddItem(item);
            }
            catch (Exception exception)
            {
                check.True(false, what + " threw " + exception.GetType().Name + ": " + exception.Message);
            }
        }

        public static string AFarTapArrivesAsARelease()
        {
            Check check = new Check();
            List<string> heard = new List<string>();
            s_List.SetInputHook((ref POINTER_INFO ptr) => heard.Add(ptr.eventType + (ptr.withinTap ? "" : " far")));
            POINTER_INFO tap = new POINTER_INFO();
            tap.eventType = POINTER_EVENT.TAP;
            tap.withinTap = true;
            tap.pressPos = new Vector3(0f, 0f, 0f);
            tap.screenPos = new Vector3(6f, 0f, 0f);
            s_List.HandleInput(tap);
            tap.screenPos = new Vector3(3f, 0f, 0f);
            s_List.HandleInput(tap);
            check.Equal("RELEASE far, TAP", string.Join(", ", heard.ToArray()), "what the hook heard");
            return check.Failures();
        }

        public static string SelectionFollowsClicksAndRemoval()
        {
            Check check = new Check();
            int changes = 0;
            s_List.SetChangedHandler(control => ++changes);
            ListButton second = (ListButton)s_List.GetItem(2);
            POINTER_INFO tap = new POINTER_INFO();
            tap.eventType = POINTER_EVENT.TAP;
            tap.withinTap = true;
            second.HandleInput(tap);
            check.True(ReferenceEquals(s_List.SelectedItem, second) && second.selected, "a tap selects");
            check.Equal(SpriteButtonKind.PRESSED, second.ButtonState, "the selected look");
            check.Equal(1, changes, "the list's handler");
            s_List.RemoveItem(second, false);
            check.True(s_List.SelectedItem == null, "removed, nothing is selected");
            check.True(!second.selected && !second.gameObject.active && second.transform.parent == null,
                       "the item is handed back deselected, inactive and unparented");
            check.Equal(9, s_List.Count, "count");
            return check.Failures();
        }

        public static string ADragPastTheTapDistanceScrollsAndNeverClicks(bool enabled)
        {
            Check check = new Check();
            int changes = 0;
            s_List.SetChangedHandler(control => ++changes);
            ListButton item = (ListButton)s_List.GetItem(1);
            item.ControlEnabled = enabled;
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.eventType = POINTER_EVENT.PRESS;
            ptr.isDown = true;
            ptr.withinTap = true;
            item.HandleInput(ptr);
            ptr.eventType = POINTER_EVENT.DRAG;
            ptr.screenPos = new Vector3(-64f, 0f, 0f);
            ptr.moveDelta = new Vector3(-64f, 0f, 0f);
            ptr.lastRay = new Ray(new Vector3(0f, 0f, -10f), Vector3.forward);
            ptr.curRay = new Ray(new Vector3(-2f, 0f, -10f), Vector3.forward);
            item.HandleInput(ptr);
            check.Near(2f / 15f, s_List.speed, 1e-6f, "the list scrolled by the drag");
            ptr.eventType = POINTER_EVENT.TAP;
            item.HandleInput(ptr);
            check.Equal(0, changes, "no click");
            check.True(s_List.SelectedItem == null, "nothing selected");
            check.True(s_List.released, "released");
            return check.Failures();
        }
    
        // Pieces right of and below the origin: the extent starts at the origin.
        public static string AContainerHoldsItsPiecesAndPassesDragsOn()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Box", true);
            ContainerControl item = Check.Add<ContainerControl>(owner);
            TestSprite piece = Check.Sprite("Piece", 2f, 2f, sprite => sprite.anchor = SpriteRoot.AnchorPosition.MiddleCenter);
            piece.transform.parent = owner.transform;
            piece.transform.localPosition = new Vector3(2f, -2f, 0f);
            item.MeasureOuterEdges();
            check.Equal(1, item.sprites.Count, "the piece collected");
            check.Near(new Vector3(0f, 0f, 0f), (Vector3)item.OuterTopLeft, "the extent holds the origin");
            check.Near(new Vector3(3f, -3f, 0f), (Vector3)item.OuterBottomRight, "and the piece");
            item.Clipped = true;
            item.Clipped = true;
            check.True(piece.IsClipped(), "clipped");
            item.Clipped = false;
            check.True(!piece.IsClipped(), "unclipped");
            s_List.AddItem(item);
            RecordingContainer panel = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            item.Container = panel;
            item.ControlEnabled = false;
            POINTER_INFO ptr = DragOfTwoLeft();
            item.HandleInput(ptr);
            check.True(s_List.speed > 0f, "a disabled item still scrolls its list");
            check.True(panel.heard.Count == 1 && panel.heard[0].forwarded, "and forwards the record");
            return check.Failures();
        }
    
        // A script scales the list's transform to 0, past what floats hold
        // or to no number, then the list is dragged and coasts: each drag
        // that would make its position no number leaves it where it was and
        // stops it; frames that follow show items and throw nothing.
        public static string AHostileScaleLeavesTheListWhereItWas()
        {
            Check check = new Check();
            float[] hostile = { 0f, float.NaN, float.PositiveInfinity, float.NegativeInfinity, 3e38f, 1e-38f };
            foreach (float scale in hostile)
            {
                s_List.transform.localScale = Vector3.one;
                s_List.ScrollTo(0.5f);
                s_List.transform.localScale = new Vector3(scale, scale, scale);
                s_List.ScrollDragged(DragOfTwoLeft());
                s_List.ReleaseDrag();
                for (int frame = 0; frame < 3; ++frame)
                    s_List.Update();
                s_List.RefreshVisibleItems();
                float at = s_List.ScrollPosition;
                check.True(!float.IsNaN(at) && !float.IsInfinity(at), "a finite position at scale " + scale + ": " + at);
                check.True(s_List.visibleItems.Count > 0, "items shown at scale " + scale);
            }
            s_List.transform.localScale = Vector3.one;
            s_List.ScrollTo(0.5f);
            s_List.scrollFraction = float.NaN;
            s_List.RefreshVisibleItems();
            check.Equal("3c 4 5 6c", Shown(), "a position set to no number shows what the window reaches");
            return check.Failures();
        }

        static float s_Thrown, s_ThrownFrom;

        public static string DragLeft()
        {
            Check check = new Check();
            POINTER_INFO ptr = DragOfTwoLeft();
            s_List.ScrollDragged(ptr);
            check.Near(2f / 15f, s_List.speed, 1e-6f, "speed");
            check.True(s_List.isScrolling && !s_List.released, "dragging");
            return check.Failures();
        }

        // The release throws the average of the frames held; game time stops.
        public static string Release()
        {
            Check check = new Check();
            float average = s_List.averageSpeed;
            check.True(average > 0f && average < 2f / 15f, "an average between rest and the drag: " + average);
            s_List.ReleaseDrag();
            check.Equal(average, s_List.speed, "the throw");
            s_Thrown = s_List.speed;
            s_ThrownFrom = s_List.ScrollPosition;
            Time.timeScale = 0f;
            return check.Failures();
        }

        public static string CoastedOneStep()
        {
            Check check = new Check();
            Time.timeScale = 1f;
            check.Near(s_Thrown * 0.6f, s_List.speed, 1e-5f, "a step of 0.166 s keeps 0.6 of the speed");
            check.Near(s_ThrownFrom + s_Thrown * 0.6f, s_List.ScrollPosition, 1e-5f, "and moves by it, game time stopped");
            return check.Failures();
        }
    }
}
