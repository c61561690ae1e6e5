using KestromEngine;

namespace UIKitTests
{
    // The two control bases in the host: labels, colliders, containers,
    // copying and what a disabled control stops.
    public static class ControlBaseChecks
    {
        static RecordingSpriteControl Sprite(string name, float size)
        {
            return ControlKit.Control<RecordingSpriteControl>(name, Vector3.zero, size);
        }

        static Vector3 BoxSize(Component control)
        {
            BoxCollider box = (BoxCollider)control.GetComponent(typeof(BoxCollider));
            return box != null ? box.size : new Vector3(-1f, -1f, -1f);
        }

        // ---- Sprite control base -------------------------------------------------------------

        public static string ATextWithoutAFontMakesNoLabel()
        {
            Check check = new Check();
            TextKit.InputManager(null, null);
            RecordingSpriteControl control = Sprite("Fontless", 1f);
            control.Text = "";
            check.True(control.label == null, "an empty text makes no label");
            control.Text = "Play";
            check.True(control.label == null, "no font: no label");
            check.Equal("Play", control.Text, "the text is kept");
            return check.Failures();
        }

        public static string HidingZeroesTheBoxAndShowingRestoresIt()
        {
            Check check = new Check();
            RecordingSpriteControl control = Sprite("Hidden", 2f);
            Vector3 fitted = BoxSize(control);
            check.Near(new Vector3(2f, 2f, 0f), fitted, "fitted to the quad");
            control.Hide(true);
            check.Near(Vector3.zero, BoxSize(control), "hidden: no box");
            control.Hide(true);
            control.Hide(false);
            check.Near(fitted, BoxSize(control), "shown after hiding twice: the box is back");
            return check.Failures();
        }

        public static string TheBoxEnclosesQuadAndLabelButNotAnEmptyLabel(TextAsset font, Material material)
        {
            Check check = new Check();
            TextKit.InputManager(font, material);
            RecordingSpriteControl control = Sprite("Labelled", 0.25f);
            control.labelInCollider = true;
            control.Text = "A much longer label";
            SpriteText label = control.label;
            check.True(label != null, "a label");
            if (label == null)
                return check.Failures();
            float labelWidth = (label.GetBottomRight() - label.GetTopLeft()).x;
            Vector3 size = BoxSize(control);
            check.True(labelWidth > 0.25f && size.x >= labelWidth - 1e-4f, "the box holds the label: " + Check.Text(size));
            check.True(size.y >= 0.25f - 1e-4f, "and the quad");
            control.Text = "";
            check.Near(new Vector3(0.25f, 0.25f, 0f), BoxSize(control), "a label of no width adds nothing");
            return check.Failures();
        }

        public static string UnhandledInputReachesTheContainerForwarded()
        {
            Check check = new Check();
            RecordingSpriteControl control = Sprite("Child", 1f);
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.eventType = POINTER_EVENT.TAP;
            control.HandleInput(ptr);
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            control.Container = container;
            control.HandleInput(ptr);
            check.Equal(1, container.heard.Count, "the container hears the record");
            check.True(container.heard.Count == 1 && container.heard[0].forwarded, "marked forwarded");
            check.True(container.heard.Count == 1 && container.heard[0].eventType == POINTER_EVENT.TAP, "the event");
            check.True(!ptr.forwarded, "the caller's record is unchanged");
            return check.Failures();
        }

        // The container hears the label leave and join again when set twice.
        public static string SettingTheContainerAgainReregistersTheLabel(TextAsset font, Material material)
        {
            Check check = new Check();
            TextKit.InputManager(font, material);
            RecordingSpriteControl control = Sprite("Captioned", 1f);
            control.Text = "Go";
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            control.Container = container;
            control.Container = container;
            check.Equal("+Label -Label +Label", string.Join(" ", container.children.ToArray()), "registrations");
            return check.Failures();
        }

        // (parent is the container, a container in between, no container).
        public static string ClaimContainerFindsOnlyTheNearestContainer()
        {
            Check check = new Check();
            RecordingContainer outer = Check.Add<RecordingContainer>(Check.Make("Outer", true));
            GameObject plain = Check.Make("Plain", true);
            plain.transform.parent = outer.transform;
            RecordingContainer inner = Check.Add<RecordingContainer>(Check.Make("Inner", true));
            inner.transform.parent = outer.transform;

            RecordingSpriteControl direct = Sprite("Direct", 1f);
            direct.transform.parent = outer.transform;
            check.True(direct.ClaimContainer(outer), "a direct child claims its parent");
            check.True(ReferenceEquals(direct.Container, outer), "and takes it as its container");

            RecordingSpriteControl deeper = Sprite("Deeper", 1f);
            deeper.transform.parent = plain.transform;
            check.True(deeper.ClaimContainer(outer), "a plain object in between does not stop the walk");

            RecordingSpriteControl shadowed = Sprite("Shadowed", 1f);
            shadowed.transform.parent = inner.transform;
            check.True(!shadowed.ClaimContainer(outer), "another container in between stops the walk");
            check.True(shadowed.Container == null, "the container is unchanged");

            RecordingSpriteControl loose = Sprite("Loose", 1f);
            check.True(!loose.ClaimContainer(outer), "no parent: no claim");
            return check.Failures();
        }

        public static string TheOneArgumentCopyTakesEveryGroup()
        {
            Check check = new Check();
            RecordingSpriteControl source = Sprite("Source", 1f);
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            source.userData = "data";
            source.Container = container;
            source.SetChangedHandler(c => { });
            source.SetInputHook((ref POINTER_INFO p) => { });
            source.ControlEnabled = false;

            RecordingSpriteControl every = Sprite("Every", 1f);
            every.CopyFrom(source);
            check.Equal("data", every.UserData, "data");
            check.True(ReferenceEquals(every.Container, container), "container");
            check.True(every.changedHandler == source.changedHandler && every.inputHook == source.inputHook,
                       "handlers");
            check.True(!every.ControlEnabled, "enabled state");

            RecordingSpriteControl dataOnly = Sprite("DataOnly", 1f);
            dataOnly.CopyFrom(source, CONTROL_COPY_FLAGS.COPY_DATA);
            check.Equal("data", dataOnly.UserData, "data with COPY_DATA");
            check.True(dataOnly.Container == null && dataOnly.changedHandler == null && dataOnly.ControlEnabled,
                       "nothing else with COPY_DATA");
            return check.Failures();
        }

        public static string DisablingStopsTheControlsAnimations()
        {
            Check check = new Check();
            RecordingSpriteControl control = Sprite("Animated", 1f);
            RecordingSpriteControl other = Sprite("Other", 1f);
            EasingFunction linear = ZarnAnimation.GetInterpolator(ZarnAnimation.KindC.Linear);
            PositionAnimation.Do(control.gameObject, ZarnAnimation.KindB.To, Vector3.one, linear, 5f, 0f, null, null);
            SpriteColorAnimation.Do(control, ZarnAnimation.KindB.To, Color.red, linear, 5f, 0f, null, null);
            PositionAnimation.Do(other.gameObject, ZarnAnimation.KindB.To, Vector3.one, linear, 5f, 0f, null, null);
            check.Equal(3, ZarnAnimManager.Instance.Count, "three running");
            control.gameObject.active = false;
            check.Equal(1, ZarnAnimManager.Instance.Count, "the other object's goes on");
            return check.Failures();
        }

        // ---- Non-sprite control base -----------------------------------------------------

        static RecordingUIControl Plain(string name, bool ownBox)
        {
            GameObject owner = Check.Make(name, false);
            if (ownBox)
                Check.Add<BoxCollider>(owner).size = new Vector3(3f, 3f, 3f);
            RecordingUIControl control = Check.Add<RecordingUIControl>(owner);
            owner.active = true;
            return control;
        }

        // Each text change refits the box; the previous box is kept at full size.
        public static string TheBoxIsTheSameAfterThreeTexts(TextAsset font, Material material)
        {
            Check check = new Check();
            TextKit.InputManager(font, material);
            RecordingUIControl control = Plain("Plain", false);
            control.AddCollider();
            control.labelInCollider = true;
            control.Text = "Play";
            BoxCollider box = (BoxCollider)control.GetComponent(typeof(BoxCollider));
            Vector3 first = box.size, firstCentre = box.center;
            control.Text = "Play";
            control.Text = "Play";
            check.Near(first, box.size, "size after three texts");
            check.Near(firstCentre, box.center, "centre after three texts");
            check.True(box.isTrigger, "a trigger");
            check.True(first.x >= 1f, "the box keeps its own extent: " + Check.Text(first));
            return check.Failures();
        }

        public static string AnOwnColliderIsNeverRefitted(TextAsset font, Material material)
        {
            Check check = new Check();
            TextKit.InputManager(font, material);
            RecordingUIControl control = Plain("Owned", true);
            control.labelInCollider = true;
            control.AddCollider();
            control.Text = "A much longer label";
            BoxCollider box = (BoxCollider)control.GetComponent(typeof(BoxCollider));
            check.Near(new Vector3(3f, 3f, 3f), box.size, "size");
            check.True(!box.isTrigger, "not made a trigger");
            check.Equal(1, control.GetComponents(typeof(Collider)).Length, "no second collider");
            return check.Failures();
        }

        public static string PlainControlsCopyOnlyPlainControlsAndRegisterOnlyALabel()
        {
            Check check = new Check();
            RecordingUIControl control = Plain("Plain", false);
            RecordingSpriteControl sprite = Sprite("Sprite", 1f);
            sprite.userData = "theirs";
            control.CopyFrom(sprite);
            check.True(control.UserData == null, "a sprite control's settings are not taken");
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Panel", true));
            control.Container = container;
            check.True(ReferenceEquals(control.Container, container), "the link is stored");
            check.Equal(0, container.children.Count, "nothing registered without a label");
            RecordingUIControl copy = Plain("Copy", false);
            copy.CopyFrom(control);
            check.True(ReferenceEquals(copy.Container, container), "a plain control's container is taken");
            return check.Failures();
        }
    }
}
