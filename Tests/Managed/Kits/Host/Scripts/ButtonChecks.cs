using System;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // The method a button calls by name; records "clicked".
    public class ClickTarget : MonoBehaviour
    {
        public void Clicked()
        {
            Callbacks.Add("clicked");
        }
    }

    // The push buttons given pointer records directly (the input manager's
    // own delivery is in the host's button tests): states, invocation order,
    // layers, enabling and the variants.
    public static class ButtonChecks
    {
        static SpriteButton s_Button;
        static ObjectButton s_Object;

        public static POINTER_INFO Record(POINTER_EVENT kind, POINTER_KIND pointer)
        {
            POINTER_INFO ptr = new POINTER_INFO();
            ptr.pointerKind = pointer;
            ptr.eventType = kind;
            return ptr;
        }

        // A 2 x 2 button of kind T with one frame per state, the target
        // given, woken (not started: the next frame starts it).
        public static T Button<T>(string name, Vector3 place, MonoBehaviour target) where T : SpriteButton
        {
            GameObject owner = Check.Make(name, false);
            T button = Check.Add<T>(owner);
            button.width = 2f;
            button.height = 2f;
            button.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            button.stateAnims = new[] { AnimKit.State("Normal", 1), AnimKit.State("Over", 1), AnimKit.State("Active", 1),
                                        AnimKit.State("Disabled", 1) };
            button.messageTarget = target;
            button.messageName = "Clicked";
            owner.transform.position = place;
            owner.active = true;
            return button;
        }

        public static ObjectButton ObjectButtonAt(string name, Vector3 place, MonoBehaviour target)
        {
            GameObject owner = Check.Make(name, false);
            owner.AddComponent(typeof(BoxCollider));
            ((BoxCollider)owner.GetComponent(typeof(BoxCollider))).size = new Vector3(2f, 2f, 0.1f);
            ObjectButton button = Check.Add<ObjectButton>(owner);
            button.messageTarget = target;
            button.messageName = "Clicked";
            owner.transform.position = place;
            owner.active = true;
            return button;
        }

        static ClickTarget Target()
        {
            return Check.Add<ClickTarget>(Check.Make("Target", true));
        }

        // Both buttons, started; their hooks and change handlers write the
        // state they see into Callbacks.
        public static string MakeBoth(bool repeatWhileHeld)
        {
            ClickTarget target = Target();
            s_Button = Button<SpriteButton>("Sprite", new Vector3(-2f, 0f, 5f), target);
            s_Object = ObjectButtonAt("Object", new Vector3(2f, 0f, 5f), target);
            s_Button.repeatWhileHeld = repeatWhileHeld;
            s_Object.repeatWhileHeld = repeatWhileHeld;
            s_Button.Start();
            s_Object.Start();
            s_Button.SetInputHook((ref POINTER_INFO ptr) => Callbacks.Add("hook:" + s_Button.buttonState));
            s_Button.SetChangedHandler(c => Callbacks.Add("changed:" + s_Button.buttonState));
            s_Object.SetInputHook((ref POINTER_INFO ptr) => Callbacks.Add("hook:" + s_Object.buttonState));
            s_Object.SetChangedHandler(c => Callbacks.Add("changed:" + s_Object.buttonState));
            return "";
        }

        public static string Heard()
        {
            return Callbacks.Take();
        }

        // Each event in turn to the sprite button (or the object button),
        // answering the states after each: "PRESSED NORMAL".
        public static string Feed(bool toObject, string events, string pointerKind)
        {
            POINTER_KIND kind = (POINTER_KIND)Enum.Parse(typeof(POINTER_KIND), pointerKind);
            StringBuilder states = new StringBuilder();
            foreach (string name in events.Split(' '))
            {
                POINTER_INFO ptr = Record((POINTER_EVENT)Enum.Parse(typeof(POINTER_EVENT), name), kind);
                if (toObject)
                {
                    s_Object.HandleInput(ptr);
                    states.Append(states.Length > 0 ? " " : "").Append(s_Object.buttonState);
                }
                else
                {
                    s_Button.HandleInput(ptr);
                    states.Append(states.Length > 0 ? " " : "").Append(s_Button.buttonState);
                }
            }
            return states.ToString();
        }

        public static string TheSameStateRestartsNothing()
        {
            Check check = new Check();
            MakeBoth(false);
            s_Button.stateTransitions[2].list[0].AddElement(ZarnAnimation.ANIM_TYPE.Position).duration = 1f;
            s_Button.stateTexts[2] = "Held";
            s_Button.SetButtonState(SpriteButtonKind.PRESSED);
            ZarnTransition started = s_Button.lastTransition;
            check.Equal(1, ZarnAnimManager.Instance.Count, "the press transition runs");
            s_Button.Text = "Changed";
            s_Button.SetButtonState(SpriteButtonKind.PRESSED);
            check.True(started == s_Button.lastTransition && ZarnAnimManager.Instance.Count == 1, "nothing restarted");
            check.Equal("Changed", s_Button.Text, "no text applied");
            s_Object.stateTransitions[2].list[0].AddElement(ZarnAnimation.ANIM_TYPE.Scale).duration = 1f;
            s_Object.SetButtonState(ObjectButtonKind.PRESSED);
            s_Object.SetButtonState(ObjectButtonKind.PRESSED);
            check.Equal(2, ZarnAnimManager.Instance.Count, "the object button started its press once");
            return check.Failures();
        }

        // Setting ControlEnabled, also to true on an enabled button, moves to
        // NORMAL or DISABLED; OnDisable of a DISABLED sprite button restores
        // its input, the object button keeps its state.
        public static string EnablingAndDisablingTheComponent()
        {
            Check check = new Check();
            MakeBoth(false);
            s_Button.SetButtonState(SpriteButtonKind.HIGHLIGHTED);
            s_Button.ControlEnabled = true;
            check.Equal(SpriteButtonKind.NORMAL, s_Button.buttonState, "enabling from HIGHLIGHTED");
            check.True(s_Button.lastTransition == s_Button.stateTransitions[0].list[0], "from highlighted");
            s_Button.ControlEnabled = false;
            check.Equal(SpriteButtonKind.DISABLED, s_Button.buttonState, "disabled");
            check.Equal("DISABLED", Feed(false, "PRESS", "MOUSE"), "a disabled button ignores presses");
            s_Button.OnDisable();
            check.Equal(SpriteButtonKind.NORMAL, s_Button.buttonState, "OnDisable returns to NORMAL");
            check.True(s_Button.ControlEnabled, "and takes input again");
            check.True(s_Button.lastTransition == s_Button.stateTransitions[0].list[2], "from disabled");
            s_Object.ControlEnabled = false;
            s_Object.enabled = false;
            check.Equal(ObjectButtonKind.DISABLED, s_Object.buttonState, "the object button stays DISABLED");
            Callbacks.Take();
            return check.Failures();
        }

        // A disabled object button hands records on forwarded, unchanged otherwise.
        public static string ADisabledObjectButtonForwardsToItsContainer()
        {
            Check check = new Check();
            MakeBoth(false);
            RecordingContainer container = Check.Add<RecordingContainer>(Check.Make("Container", true));
            s_Object.Container = container;
            s_Object.ControlEnabled = false;
            POINTER_INFO tap = Record(POINTER_EVENT.TAP, POINTER_KIND.MOUSE);
            tap.pressId = 12;
            s_Object.HandleInput(tap);
            check.Equal(1, container.heard.Count, "the container heard it");
            check.True(container.heard.Count == 1 && container.heard[0].forwarded && container.heard[0].pressId == 12,
                       "forwarded, otherwise as sent");
            check.Equal(ObjectButtonKind.DISABLED, s_Object.buttonState, "still DISABLED");
            check.Equal("", Callbacks.Take(), "no hook, call or handler");
            return check.Failures();
        }

        // Layers: one lacking a state hides in it and returns with the
        // matching state; a null layer is reported once and passed by.
        public static string LayersFollowTheButton()
        {
            Check check = new Check();
            RecordingStateSprite layer = AnimKit.Sprite<RecordingStateSprite>("Layer", AnimKit.State("normal", 1),
                                                                              AnimKit.State("ACTIVE", 2));
            SpriteButton button = Button<SpriteButton>("Layered", Vector3.zero, null);
            button.layerSprites = new SpriteRoot[] { null, layer };
            button.SetButtonState(SpriteButtonKind.PRESSED);
            button.SetButtonState(SpriteButtonKind.NORMAL);
            Callbacks.Take();
            button.Start();
            check.Equal(-1, button.layerStateIndex[1, 1], "no Over state");
            check.Equal(1, button.layerStateIndex[1, 2], "Active found ignoring case");
            button.SetButtonState(SpriteButtonKind.HIGHLIGHTED);
            check.True(layer.IsHidden(), "hidden without the state");
            button.SetButtonState(SpriteButtonKind.PRESSED);
            check.True(!layer.IsHidden(), "shown again");
            check.Equal("ACTIVE", layer.CurrentClip() != null ? layer.CurrentClip().clipName : "none", "in the matching state");
            check.Equal(1, button.stateTransitions[2].list[1].SubSubjects.Count, "animated with the press");
            check.Equal(0, button.stateTransitions[1].list[0].SubSubjects.Count, "not with the hover");
            return check.Failures();
        }

        // Stored or scripted layer lists may name the button itself, or two
        // buttons each other: every walk that passes the button's hiding,
        // clipping and trims on, and its state changes, reaches each once
        // and goes on (the host counts one error for each button).
        public static string LayerCyclesAreCutAndGoOn()
        {
            Check check = new Check();
            SpriteButton self = Button<SpriteButton>("Self", Vector3.zero, null);
            SpriteButton first = Button<SpriteButton>("First", new Vector3(4f, 0f, 0f), null);
            SpriteButton second = Button<SpriteButton>("Second", new Vector3(8f, 0f, 0f), null);
            self.layerSprites = new SpriteRoot[] { self };
            first.layerSprites = new SpriteRoot[] { second };
            second.layerSprites = new SpriteRoot[] { first };
            foreach (SpriteButton button in new[] { self, first, second })
                button.Start();
            // The list a script sets after Start is walked too.
            self.followerSprites = new[] { new SpriteRoot[] { first, self } };
            foreach (SpriteButton button in new[] { self, first })
            {
                button.Hide(true);
                check.True(button.IsHidden(), button.name + " hidden");
                button.Hide(false);
                check.True(!button.IsHidden(), button.name + " shown");
                button.SetClipped(true);
                button.SetClippingRect(new Rect3D(new Rect(-1f, -1f, 2f, 2f)));
                button.Unclip();
                button.SetHorizontalFillFromLeft(0.5f);
                button.ResetFill();
                button.SetButtonState(SpriteButtonKind.PRESSED);
                button.SetButtonState(SpriteButtonKind.NORMAL);
                check.Equal(SpriteButtonKind.NORMAL, button.buttonState, button.name + " goes on");
            }
            check.True(!second.IsHidden(), "the other of the pair shown again");
            Callbacks.Take();
            return check.Failures();
        }

        // A chain of buttons each following the next (no cycle) is walked
        // to its end without nesting a level a button: 30,000 overflowed the
        // stack.
        public static string ALongChainOfFollowersIsWalkedToItsEnd()
        {
            Check check = new Check();
            const int kChain = 30000;
            SpriteButton[] chain = new SpriteButton[kChain];
            for (int i = 0; i < kChain; ++i)
                chain[i] = Button<SpriteButton>("Link " + i, Vector3.zero, null);
            for (int i = 0; i + 1 < kChain; ++i)
                chain[i].followerSprites = new[] { new SpriteRoot[] { chain[i + 1] } };
            chain[0].Hide(true);
            check.True(chain[kChain - 1].IsHidden(), "the last link hidden");
            chain[0].SetClipped(true);
            chain[0].Hide(false);
            check.True(!chain[kChain - 1].IsHidden(), "and shown again");
            check.True(chain[kChain / 2].IsClipped(), "clipped on the way");
            Callbacks.Take();
            return check.Failures();
        }

        // A button of many layers whose stored lists hold thousands of
        // transitions a state: each layer joins the entries a state change
        // can start, not every entry stored.
        public static string LayersJoinOnlyTheTransitionsPlayed()
        {
            Check check = new Check();
            SpriteButton button = Button<SpriteButton>("Crowded", Vector3.zero, null);
            RecordingStateSprite layer = AnimKit.Sprite<RecordingStateSprite>("Layer", AnimKit.State("Normal", 1),
                                                                              AnimKit.State("Over", 1),
                                                                              AnimKit.State("Active", 1),
                                                                              AnimKit.State("Disabled", 1));
            const int kLayers = 3000, kTransitions = 3000;
            button.layerSprites = new SpriteRoot[kLayers];
            for (int i = 0; i < kLayers; ++i)
                button.layerSprites[i] = layer;
            for (int s = 0; s < 4; ++s)
            {
                ZarnTransition[] list = new ZarnTransition[kTransitions];
                for (int t = 0; t < kTransitions; ++t)
                    list[t] = new ZarnTransition("From " + t);
                button.stateTransitions[s].list = list;
            }
            button.Start();
            check.Equal(kLayers, button.stateTransitions[0].list[2].SubSubjects.Count, "a played entry");
            check.Equal(0, button.stateTransitions[0].list[3].SubSubjects.Count, "an entry never played");
            check.Equal(0, button.stateTransitions[1].list[2].SubSubjects.Count, "past the hover's two");
            check.Equal(3, button.layerStateIndex[kLayers - 1, 3], "the last layer's table row");
            Callbacks.Take();
            return check.Failures();
        }

        // ---- Variants -------------------------------------------------------------------

        public static string AManagerButtonPressesTheRayPointer()
        {
            Check check = new Check();
            UIInputManager manager = ControlKit.Manager(INPUT_MODE.MOUSE_AND_RAY);
            ManagerButton button = Button<ManagerButton>("Ray", Vector3.zero, null);
            button.Start();
            button.HandleInput(Record(POINTER_EVENT.TAP, POINTER_KIND.MOUSE));
            check.Equal(1, manager.RayState, "a tap presses for one frame");
            manager.RayState = 0;
            button.repeatWhileHeld = true;
            button.HandleInput(Record(POINTER_EVENT.PRESS, POINTER_KIND.MOUSE));
            check.Equal(0, manager.RayState, "judged on the state before the press");
            button.HandleInput(Record(POINTER_EVENT.IDLE, POINTER_KIND.MOUSE));
            check.Equal(2, manager.RayState, "held while pressed");
            button.HandleInput(Record(POINTER_EVENT.RELEASE, POINTER_KIND.TOUCH));
            button.HandleInput(Record(POINTER_EVENT.IDLE, POINTER_KIND.MOUSE));
            check.Equal(0, manager.RayState, "let go after the release");
            return check.Failures();
        }

        // Kind by kind, from panel One shown: the panel current afterwards
        // (kinds 8 and 9 are none of the kinds).
        public static string TargetButtonKinds()
        {
            Check check = new Check();
            string[] expected = { "Two", "Two", "Two", "none", "none", "none", "Two", "One", "One", "One" };
            int[] transitionOfOne = { 2, 2, 3, 2, 2, 2, 2, -1, -1, -1 };
            for (int kind = 0; kind <= 9; ++kind)
            {
                GameObject owner = Check.Make("Navigator" + kind, false);
                UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
                UISimplePanel one = PanelChecks.Panel<UISimplePanel>("One", owner.transform, 1);
                PanelChecks.Panel<UISimplePanel>("Two", owner.transform, 2);
                PanelChecks.Panel<UISimplePanel>("Three", owner.transform, 3);
                navigator.startPanel = one;
                owner.active = true;
                navigator.Start().MoveNext();
                TargetButton button = Button<TargetButton>("Switch" + kind, Vector3.zero, null);
                button.panelSwitcher = navigator;
                button.changeKind = (TargetButtonKind)kind;
                button.panelName = kind >= 3 && kind <= 5 ? "ONE" : "two";
                button.Start();
                one.currentTransitionIndex = -1;
                button.HandleInput(Record(POINTER_EVENT.TAP, POINTER_KIND.TOUCH));
                string current = navigator.CurrentPanel != null ? navigator.CurrentPanel.name : "none";
                check.Equal(expected[kind], current, "kind " + kind);
                check.Equal(transitionOfOne[kind], one.currentTransitionIndex, "transition of One, kind " + kind);
                check.Equal(SpriteButtonKind.NORMAL, button.buttonState, "a plain button afterwards, kind " + kind);
            }
            return check.Failures();
        }

        // A loading panel outside a navigator warns and loads nothing; one in
        // a navigator is shown, and its shown end loads (the host steps on).
        public static string LoadWithPanel(string sceneName, bool inNavigator)
        {
            Check check = new Check();
            GameObject owner = Check.Make("Navigator", false);
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
            UISimplePanel loading = PanelChecks.Panel<UISimplePanel>("Loading", inNavigator ? owner.transform : null, 1);
            PanelChecks.Timed(loading, 0, 0.5f);
            owner.active = true;
            loading.Start();
            navigator.Start().MoveNext();
            LoadSceneButton button = Button<LoadSceneButton>("Load", Vector3.zero, null);
            button.sceneName = sceneName;
            button.loadingPanel = loading;
            button.Start();
            button.HandleInput(Record(POINTER_EVENT.TAP, POINTER_KIND.TOUCH));
            check.Equal(inNavigator ? "Loading" : "none",
                        navigator.CurrentPanel != null ? navigator.CurrentPanel.name : "none", "the loading panel");
            return check.Failures();
        }

        public static void LoadAfterDelay(string sceneName)
        {
            LoadSceneButton button = Button<LoadSceneButton>("Load", Vector3.zero, null);
            button.sceneName = sceneName;
            button.invokeDelay = 0f;
            button.Start();
            button.HandleInput(Record(POINTER_EVENT.TAP, POINTER_KIND.TOUCH));
        }

        public static void PassPanelTime(float seconds)
        {
            ZarnAnimManager.StepRunning(seconds);
        }
    }
}

namespace UIKitTests
{
    // The buttons in front of the input manager: the sprite button where the
    // input checks' control A stands (x = -2), the object button at B's
    // (x = +2); each writes its state after every record it takes.
    public static class ButtonSceneChecks
    {
        static SpriteButton s_Sprite;
        static ObjectButton s_Object;

        public static string SetUp(Camera camera, string mode)
        {
            ControlKit.Manager((INPUT_MODE)Enum.Parse(typeof(INPUT_MODE), mode), camera);
            ClickTarget target = Check.Add<ClickTarget>(Check.Make("Target", true));
            s_Sprite = ButtonChecks.Button<SpriteButton>("Sprite", new Vector3(-2f, 0f, 5f), target);
            s_Object = ButtonChecks.ObjectButtonAt("Object", new Vector3(2f, 0f, 5f), target);
            s_Sprite.SetInputHook((ref POINTER_INFO ptr) => Callbacks.Add("hook:" + ptr.eventType + ":" + s_Sprite.buttonState));
            s_Sprite.SetChangedHandler(c => Callbacks.Add("changed:" + s_Sprite.buttonState));
            s_Object.SetInputHook((ref POINTER_INFO ptr) => Callbacks.Add("hook:" + ptr.eventType + ":" + s_Object.buttonState));
            s_Object.SetChangedHandler(c => Callbacks.Add("changed:" + s_Object.buttonState));
            return "";
        }

        // A navigator over two panels, the first shown with an endless
        // transition running, the buttons inside it, their recording hooks off.
        public static string AddMenu()
        {
            GameObject owner = Check.Make("Navigator", false);
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
            UISimplePanel first = PanelChecks.Panel<UISimplePanel>("First", owner.transform, 1);
            PanelChecks.Panel<UISimplePanel>("Second", owner.transform, 2);
            first.transitions.list[0].AddElement(ZarnAnimation.ANIM_TYPE.PositionShake).duration = -1f;
            s_Sprite.SetInputHook(null);
            s_Object.SetInputHook(null);
            s_Sprite.transform.parent = first.transform;
            s_Object.transform.parent = first.transform;
            navigator.startPanel = first;
            owner.active = true;
            first.Start();
            first.StartTransition(UIPanelBase.ShowForward);
            Check check = new Check();
            check.Equal(1, ZarnAnimManager.Instance.Count, "the shake runs");
            return check.Failures();
        }

        public static string States()
        {
            return s_Sprite.buttonState + " " + s_Object.buttonState;
        }

        public static string Heard()
        {
            return Callbacks.Take();
        }
    }
}
