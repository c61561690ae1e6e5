using System;
using System.Collections.Generic;
using System.Text;
using KestromEngine;
using Object = KestromEngine.Object;

namespace UIKitTests
{
    // Radio buttons, tabs and state toggles given pointer records directly.
    public static class RadioToggleChecks
    {
        public static POINTER_INFO Tap()
        {
            return ButtonChecks.Record(POINTER_EVENT.TAP, POINTER_KIND.TOUCH);
        }

        // A 2 x 2 sprite radio with one frame per state, woken under the
        // parent (the root for null); not started.
        public static T Radio<T>(string name, Transform parent, MonoBehaviour target) where T : GroupedStateControl
        {
            GameObject owner = Check.Make(name, false);
            owner.transform.parent = parent;
            T radio = Check.Add<T>(owner);
            radio.width = 2f;
            radio.height = 2f;
            radio.stateAnims = new[] { AnimKit.State("On", 1), AnimKit.State("Off", 1), AnimKit.State("Disabled", 1) };
            radio.messageTarget = target;
            radio.messageName = "Clicked";
            radio.SetChangedHandler(c => Callbacks.Add(((Component)c).name + (((GroupedStateControl)c).isOn ? ":on" : ":off")));
            owner.active = true;
            return radio;
        }

        public static ObjectRadioButton ObjectRadio(string name, Transform parent, MonoBehaviour target)
        {
            GameObject owner = Check.Make(name, false);
            owner.transform.parent = parent;
            ObjectRadioButton radio = Check.Add<ObjectRadioButton>(owner);
            radio.messageTarget = target;
            radio.messageName = "Clicked";
            radio.SetChangedHandler(c => Callbacks.Add(((Component)c).name + (((ObjectRadioButton)c).isOn ? ":on" : ":off")));
            owner.active = true;
            radio.Start();
            return radio;
        }

        static ClickTarget Target()
        {
            return Check.Add<ClickTarget>(Check.Make("Target", true));
        }

        // Three siblings of each kind under one parent, started: a tap on the
        // second turns the others off, each handler once; a second tap keeps
        // it on and raises and calls again.
        public static string TappingTheSecondOfThree(bool objects)
        {
            Check check = new Check();
            Transform parent = Check.Make("Menu", true).transform;
            ClickTarget target = Target();
            IUIObject[] radios = new IUIObject[3];
            for (int i = 0; i < 3; ++i)
            {
                string name = "R" + i;
                if (objects)
                    radios[i] = ObjectRadio(name, parent, target);
                else
                {
                    GroupedStateControl radio = Radio<GroupedStateControl>(name, parent, target);
                    radio.startsOn = false;
                    radio.Start();
                    radios[i] = radio;
                }
            }
            Callbacks.Take();
            radios[0].HandleInput(Tap());
            Callbacks.Take();
            radios[1].HandleInput(Tap());
            check.Equal("R0:off R2:off R1:on ", Callbacks.Take(), "the others off, then the tapped one");
            radios[1].HandleInput(Tap());
            check.Equal("R0:off R2:off R1:on ", Callbacks.Take(), "an on radio tapped again still raises");
            check.Equal("off on off", OnStates(radios), "only the second is on");
            return check.Failures();
        }

        // The call is made a frame later: the host steps, then takes "clicked".
        public static string Heard()
        {
            return Callbacks.Take();
        }

        static string OnStates(IUIObject[] radios)
        {
            StringBuilder states = new StringBuilder();
            foreach (IUIObject radio in radios)
            {
                GroupedStateControl sprite = radio as GroupedStateControl;
                bool on = sprite != null ? sprite.isOn : ((ObjectRadioButton)radio).isOn;
                states.Append(states.Length > 0 ? " " : "").Append(on ? "on" : "off");
            }
            return states.ToString();
        }

        // Root radios share a group; sprite and object radios never do.
        public static string GroupsByParentAndByClass()
        {
            Check check = new Check();
            GroupedStateControl a = Radio<GroupedStateControl>("RootA", null, null);
            GroupedStateControl b = Radio<GroupedStateControl>("RootB", null, null);
            ObjectRadioButton o = ObjectRadio("RootObject", null, null);
            a.Start();
            b.Start();
            check.True(a.group == b.group, "the root radios share a group");
            check.True(!b.group.members.Contains(o) && !o.group.members.Contains(a), "no group holds both kinds");
            o.SetOn(true);
            a.HandleInput(Tap());
            check.True(a.isOn && !b.isOn && o.isOn, "the object radio stays on");
            Transform other = Check.Make("Other", true).transform;
            b.enabled = false;
            b.transform.parent = other;
            b.enabled = true;
            check.True(b.group != a.group && b.group.groupKey == other, "moved while disabled: the new parent's group");
            return check.Failures();
        }

        // Disabled shows its disabled look and keeps isOn; enabling shows it again.
        // Before Start, only the flag is stored.
        public static string DisablingKeepsTheValue()
        {
            Check check = new Check();
            GroupedStateControl radio = Radio<GroupedStateControl>("Radio", null, null);
            radio.startsOn = true;
            radio.Awake();
            radio.ControlEnabled = false;
            check.Equal(GroupedStateControlKind.ON, radio.buttonState, "nothing shown before Start");
            radio.Start();
            check.Equal(GroupedStateControlKind.DISABLED, radio.buttonState, "Start shows it disabled");
            radio.ControlEnabled = true;
            check.Equal(GroupedStateControlKind.ON, radio.buttonState, "enabled: on again");
            radio.ControlEnabled = false;
            check.True(radio.isOn, "disabled keeps isOn");
            radio.HandleInput(Tap());
            check.Equal(GroupedStateControlKind.DISABLED, radio.buttonState, "a disabled radio ignores taps");
            ObjectRadioButton o = ObjectRadio("Object", null, null);
            o.SetOn(true);
            o.ControlEnabled = false;
            check.True(o.isOn && o.buttonState == ObjectRadioButtonKind.DISABLED, "the object radio alike");
            Callbacks.Take();
            return check.Failures();
        }

        // (previous, new) -> the entry of the new state's list that starts.
        public static string EntryStartedByThePreviousState()
        {
            Check check = new Check();
            GroupedStateControl radio = Radio<GroupedStateControl>("Radio", null, null);
            radio.Start();
            ObjectRadioButton o = ObjectRadio("Object", null, null);
            int[,] cases = { { 1, 0, 0 }, { 2, 0, 1 }, { 0, 0, 0 }, { 0, 1, 0 }, { 2, 1, 1 }, { 0, 2, 0 }, { 1, 2, 1 }, { 2, 2, 0 } };
            for (int c = 0; c < cases.GetLength(0); ++c)
            {
                int previous = cases[c, 0], state = cases[c, 1], entry = cases[c, 2];
                radio.PlayStateTransition((GroupedStateControlKind)state, (GroupedStateControlKind)previous);
                o.PlayStateTransition((ObjectRadioButtonKind)state, (ObjectRadioButtonKind)previous);
                string label = "from " + previous + " to " + state;
                check.True(radio.lastTransition == radio.stateTransitions[state].list[entry], label);
                check.True(o.lastTransition == o.stateTransitions[state].list[entry], label + " (object)");
            }
            return check.Failures();
        }

        // Radios under a parent that is destroyed: at the next join the dead
        // group and dead members are gone, and a new root radio's tap turns
        // off only live ones.
        public static string DestroyedKeysAndMembersAreDropped()
        {
            Check check = new Check();
            GameObject panel = Check.Make("Panel", true);
            GroupedStateControl under = Radio<GroupedStateControl>("Under", panel.transform, null);
            GroupedStateControl root = Radio<GroupedStateControl>("Root", null, null);
            under.Start();
            root.Start();
            int before = GroupedStateControl.AllGroups.Count;
            Object.DestroyImmediate(panel);
            Object.DestroyImmediate(root.gameObject);
            GroupedStateControl fresh = Radio<GroupedStateControl>("Fresh", null, null);
            fresh.Start();
            check.Equal(before - 1, GroupedStateControl.AllGroups.Count, "the dead parent's group is gone");
            foreach (ControlGroup group in GroupedStateControl.AllGroups)
            {
                check.True((object)group.groupKey == null || group.groupKey != null, "no dead key");
                foreach (MonoBehaviour member in group.members)
                    check.True(member != null, "no dead member");
            }
            fresh.HandleInput(Tap());
            check.True(fresh.isOn, "the tap reached only live radios");
            return check.Failures();
        }

        // Radios A to D joined under one parent, then the steps ("-X" leaves,
        // "+X" joins again, "dead" puts a destroyed radio among the members
        // as a level load leaves one, "+E" a fifth radio joins), then the
        // members in order and what turning the row's radio on calls: the
        // others off in member order, live ones only, then the radio itself.
        static readonly string[][] s_GroupSteps =
        {
            new[] { "", "A B C D", "C", "A:off B:off D:off C:on " },
            new[] { "-B", "A C D", "C", "A:off D:off C:on " },
            new[] { "-D -A", "B C", "B", "C:off B:on " },
            new[] { "-A -B -C -D +C +A", "C A", "A", "C:off A:on " },
            new[] { "-C +C", "A B D C", "D", "A:off B:off C:off D:on " },
            new[] { "dead", "A B C D X", "A", "B:off C:off D:off A:on " },
            new[] { "dead +E", "A B C D E", "E", "A:off B:off C:off D:off E:on " },
        };

        public static string GroupMembersComeAndGoInOrder()
        {
            Check check = new Check();
            foreach (string[] row in s_GroupSteps)
            {
                Transform bar = Check.Make("Bar", true).transform;
                Dictionary<string, ObjectRadioButton> radios = new Dictionary<string, ObjectRadioButton>();
                foreach (string name in new[] { "A", "B", "C", "D" })
                    radios[name] = ObjectRadio(name, bar, null);
                ControlGroup group = radios["A"].group;
                foreach (string step in row[0].Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries))
                {
                    if (step == "dead")
                    {
                        ObjectRadioButton dead = ObjectRadio("X", null, null);
                        Object.DestroyImmediate(dead.gameObject);
                        group.members.Add(dead);
                    }
                    else if (step == "+E")
                        radios["E"] = ObjectRadio("E", bar, null);
                    else
                        radios[step.Substring(1)].enabled = step[0] == '+';
                }
                StringBuilder members = new StringBuilder();
                foreach (MonoBehaviour member in group.members)
                    members.Append(members.Length > 0 ? " " : "").Append(member == null ? "X" : member.name);
                check.Equal(row[1], members.ToString(), row[0] + ": the members");
                Callbacks.Take();
                radios[row[2]].SetOn(true);
                check.Equal(row[3], Callbacks.Take(), row[0] + ": turning " + row[2] + " on");
            }
            return check.Failures();
        }

        // What the level-load step leaves: every registry's size after loads.
        public static string RegistrySize()
        {
            return (GroupedStateControl.AllGroups.Count + ObjectRadioButton.AllGroups.Count).ToString();
        }

        public static string MemberCount()
        {
            int members = 0;
            foreach (ControlGroup group in GroupedStateControl.AllGroups)
                members += group.members.Count;
            foreach (ControlGroup group in ObjectRadioButton.AllGroups)
                members += group.members.Count;
            return members.ToString();
        }

        // ---- Tabs ---------------------------------------------------------------------------

        // With a navigator: tab B brings in its panel forward and tab A goes
        // off; a toggling tab shows, then hides, and shows itself off.
        public static string TabsWithANavigator()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Navigator", false);
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
            UISimplePanel one = PanelChecks.Panel<UISimplePanel>("One", owner.transform, 1);
            UISimplePanel two = PanelChecks.Panel<UISimplePanel>("Two", owner.transform, 2);
            navigator.startPanel = one;
            owner.active = true;
            navigator.Start().MoveNext();
            Transform bar = Check.Make("Bar", true).transform;
            GroupedStateControlVariant a = Radio<GroupedStateControlVariant>("TabA", bar, null);
            GroupedStateControlVariant b = Radio<GroupedStateControlVariant>("TabB", bar, null);
            a.targetPanel = one;
            b.targetPanel = two;
            b.startsShown = false;
            a.Start();
            b.Start();
            check.True(a.panelSwitcher == navigator, "found through the panel's container");
            two.currentTransitionIndex = -1;
            b.HandleInput(Tap());
            check.Equal("Two", navigator.CurrentPanel != null ? navigator.CurrentPanel.name : "none", "B's panel");
            check.Equal(0, two.currentTransitionIndex, "brought in forward");
            check.True(b.isOn && !a.isOn, "A went off");
            b.togglesPanel = true;
            b.HandleInput(Tap());
            check.True(navigator.CurrentPanel == null && !b.panelShown && !b.isOn, "toggled: hidden and shown off");
            b.HandleInput(Tap());
            check.True(navigator.CurrentPanel == two && b.panelShown && b.isOn, "toggled again: shown and on");
            Callbacks.Take();
            return check.Failures();
        }

        // Without a navigator (or with another container) the panel's own
        // transitions run: 0, then 2 when toggling.
        public static string TabsWithoutANavigator()
        {
            Check check = new Check();
            UISimplePanel panel = PanelChecks.Panel<UISimplePanel>("Alone", null, 1);
            GroupedStateControlVariant tab = Radio<GroupedStateControlVariant>("Tab", null, null);
            tab.targetPanel = panel;
            tab.startsShown = false;
            tab.Start();
            check.True(tab.panelSwitcher == null, "no navigator");
            tab.HandleInput(Tap());
            check.Equal(0, panel.currentTransitionIndex, "brought in");
            tab.togglesPanel = true;
            tab.HandleInput(Tap());
            check.Equal(0, panel.currentTransitionIndex, "shown from hidden");
            tab.HandleInput(Tap());
            check.Equal(2, panel.currentTransitionIndex, "then dismissed");
            check.True(!tab.isOn, "and shown off");
            Callbacks.Take();
            return check.Failures();
        }

        // ---- State toggles ------------------------------------------------------------------

        static SpriteStateToggle SpriteToggle(string name, params string[] states)
        {
            GameObject owner = Check.Make(name, false);
            SpriteStateToggle toggle = Check.Add<SpriteStateToggle>(owner);
            toggle.width = 2f;
            toggle.height = 2f;
            toggle.stateAnims = new TextureAnimDef[states.Length];
            toggle.stateTransitions = new ZarnTransitionList[states.Length];
            for (int i = 0; i < states.Length; ++i)
            {
                toggle.stateAnims[i] = AnimKit.State(states[i], 1);
                toggle.stateTransitions[i] = StateToggleRules.NewStateTransitions();
            }
            toggle.stateTexts = new string[states.Length];
            for (int i = 0; i < states.Length; ++i)
                toggle.stateTexts[i] = SpriteControlBase.KeepTextMarker;
            owner.active = true;
            toggle.Start();
            return toggle;
        }

        static ObjectStateToggle ObjectToggle(string name, params string[] states)
        {
            GameObject owner = Check.Make(name, false);
            ObjectStateToggle toggle = Check.Add<ObjectStateToggle>(owner);
            toggle.stateNames = states;
            toggle.stateTransitions = new ZarnTransitionList[states.Length];
            for (int i = 0; i < states.Length; ++i)
                toggle.stateTransitions[i] = StateToggleRules.NewStateTransitions();
            owner.active = true;
            toggle.Start();
            return toggle;
        }

        // A toggle of 3,000 states over 20 layers of 3,000 states each: every
        // layer's names are read once, not compared again for each state
        // (185 s of CPU before a menu showed).
        public static string ManyLayersOverManyStatesReadEachLayerOnce()
        {
            Check check = new Check();
            const int kStates = 3000, kLayers = 20;
            string[] names = new string[kStates];
            TextureAnimDef[] looks = new TextureAnimDef[kStates];
            for (int i = 0; i < kStates; ++i)
            {
                names[i] = "State " + i;
                looks[i] = AnimKit.State("STATE " + (kStates - 1 - i), 1);
            }
            SpriteStateToggle toggle = SpriteToggle("Crowded", names);
            CountingStateSprite[] layers = new CountingStateSprite[kLayers];
            for (int i = 0; i < kLayers; ++i)
                layers[i] = AnimKit.Sprite<CountingStateSprite>("Layer " + i, looks);
            toggle.layerSprites = layers;
            toggle.Start();
            int asked = 0;
            foreach (CountingStateSprite layer in layers)
                asked += layer.asked;
            check.True(asked < kStates, "names asked one by one: " + asked);
            check.Equal(kStates - 1, toggle.layerStateIndex[kLayers - 1, 0], "found ignoring case");
            check.Equal(0, toggle.layerStateIndex[0, kStates - 1], "the last state's look");
            Callbacks.Take();
            return check.Failures();
        }

        // The states named after each tap, both forms alike.
        public static string TogglesCycleThroughTheEnabledStates()
        {
            Check check = new Check();
            SpriteStateToggle s = SpriteToggle("Sprite", "A", "B", "C", "Off");
            ObjectStateToggle o = ObjectToggle("Object", "A", "B", "C", "Off");
            StringBuilder names = new StringBuilder();
            for (int i = 0; i < 4; ++i)
            {
                s.HandleInput(Tap());
                o.HandleInput(Tap());
                names.Append(s.CurrentStateName).Append(o.CurrentStateName).Append(' ');
            }
            check.Equal("BB CC AA BB ", names.ToString(), "taps");
            s.SelectState(3);
            o.SelectState(3);
            check.Equal("AA", s.CurrentStateName + o.CurrentStateName, "state 3 wraps to A, never the disabled one");
            s.SelectState("C");
            o.SelectState("C");
            s.SelectState("c");
            check.Equal("CC", s.CurrentStateName + o.CurrentStateName, "by name, case-sensitive");
            s.ControlEnabled = false;
            o.ControlEnabled = false;
            check.True(s.lastTransition == s.stateTransitions[3].list[0], "the disabled state's transition");
            s.ControlEnabled = true;
            o.ControlEnabled = true;
            check.Equal("CC", s.CurrentStateName + o.CurrentStateName, "enabling returns to C");
            check.True(s.lastTransition == s.stateTransitions[2].list[0] && o.lastTransition == o.stateTransitions[2].list[0],
                       "and restarts its transition");
            return check.Failures();
        }

        // A negative state, or a toggle without an enabled state: an error
        // naming the control, nothing changed.
        public static string UnselectableStatesChangeNothing()
        {
            Check check = new Check();
            SpriteStateToggle s = SpriteToggle("Negative", "A", "B", "Off");
            s.SelectState(1);
            s.SelectState(-1);
            check.Equal(1, s.currentState, "a negative state");
            SpriteStateToggle fewer = SpriteToggle("Fewer", "A", "B", "Off");
            fewer.stateTransitions = StateToggleRules.NewTransitions();
            fewer.HandleInput(Tap());
            fewer.ControlEnabled = false;
            check.True(fewer.currentState == 1 && fewer.lastTransition == null, "fewer transition lists than states: none played");
            ObjectStateToggle lone = ObjectToggle("Lone", "Off");
            lone.HandleInput(Tap());
            check.Equal(0, lone.currentState, "only the disabled state");
            return check.Failures();
        }

        // One enabled state: each tap keeps 0, raises the handler and
        // restarts the transition; the handler comes before the call.
        public static string OneEnabledStateStillRaisesAndRestarts()
        {
            Check check = new Check();
            ClickTarget target = Target();
            foreach (bool objects in new[] { false, true })
            {
                IUIObject toggle;
                ZarnTransition transition;
                if (objects)
                {
                    ObjectStateToggle o = ObjectToggle("One", "Only", "Off");
                    o.messageTarget = target;
                    o.messageName = "Clicked";
                    transition = o.stateTransitions[0].list[0];
                    toggle = o;
                }
                else
                {
                    SpriteStateToggle s = SpriteToggle("One", "Only", "Off");
                    s.messageTarget = target;
                    s.messageName = "Clicked";
                    transition = s.stateTransitions[0].list[0];
                    toggle = s;
                }
                transition.AddElement(ZarnAnimation.ANIM_TYPE.Scale).duration = 1f;
                transition.AddEndDelegate(t => Callbacks.Add("cut"));
                toggle.SetChangedHandler(c => Callbacks.Add("changed"));
                Callbacks.Take();
                toggle.HandleInput(Tap());
                toggle.HandleInput(Tap());
                string heard = Callbacks.Take();
                check.Equal("changed cut changed ", heard,
                            "each tap raises; the second restarts the first's run (" + (objects ? "object" : "sprite") + ")");
            }
            return check.Failures();
        }

        // With PRESS as the invoking event the call is asked for on the press;
        // the toggle still moves on the tap.
        public static string PressCallsTapToggles()
        {
            Check check = new Check();
            SpriteStateToggle s = SpriteToggle("Press", "A", "B", "Off");
            s.messageTarget = Target();
            s.messageName = "Clicked";
            s.invokeOnEvent = POINTER_EVENT.PRESS;
            s.HandleInput(ButtonChecks.Record(POINTER_EVENT.PRESS, POINTER_KIND.TOUCH));
            check.Equal(0, s.currentState, "the press toggles nothing");
            s.HandleInput(Tap());
            check.Equal(1, s.currentState, "the tap does");
            return check.Failures();
        }

        // Removing a state with initialState = N - 1 leaves 0; inserting goes
        // before the disabled state; copies come only from the same class.
        public static string EditingAndCopying()
        {
            Check check = new Check();
            ObjectStateToggle o = ObjectToggle("Edited", "A", "B", "Off");
            o.initialState = 2;
            o.RemoveState(1);
            o.WrapInitialState();
            check.Equal(0, o.initialState, "N - 1 mod (N - 1)");
            o.InsertState();
            check.Equal("A State 1 Off", string.Join(" ", o.stateNames), "inserted before the disabled state");
            check.Equal(3, o.stateTransitions.Length, "with its transitions");
            SpriteStateToggle s = SpriteToggle("SpriteEdited", "A", "B", "Off");
            s.InsertState();
            check.Equal(4, s.stateTexts.Length, "a text with the state");
            s.RemoveState(0);
            check.Equal("B", s.stateAnims[0].defName, "removed with its text and transitions");
            SpriteButton button = ButtonChecks.Button<SpriteButton>("OtherSprite", Vector3.zero, null);
            button.text = "Copied?";
            s.CopyFrom(button);
            check.True(s.text == null && s.stateAnims.Length == 3, "a sprite toggle from another class: nothing");
            ObjectButton other = ButtonChecks.ObjectButtonAt("Other", Vector3.zero, null);
            other.text = "Copied?";
            other.controlEnabled = false;
            o.CopyFrom(other);
            check.True(o.text == null && o.controlEnabled, "another class: nothing copied");
            ObjectStateToggle source = ObjectToggle("Source", "X", "Y", "Off");
            source.initialState = 1;
            source.invokeDelay = 2f;
            o.CopyFrom(source);
            check.True(o.initialState == 1 && o.invokeDelay == 2f, "the same class: settings and invocation");
            ObjectRadioButton radio = ObjectRadio("Radio", null, null);
            radio.startsOn = false;
            ObjectRadioButton onSource = ObjectRadio("OnSource", Check.Make("Elsewhere", true).transform, null);
            onSource.startsOn = true;
            radio.CopyFrom(other);
            check.True(!radio.startsOn && radio.controlEnabled, "a radio from another class: nothing");
            radio.CopyFrom(onSource);
            check.True(radio.startsOn && radio.group == onSource.group && !onSource.group.members.Contains(radio),
                       "a radio copies the group reference without joining it");
            Callbacks.Take();
            return check.Failures();
        }
    }
}

namespace UIKitTests
{
    // The UI input manager's level-load step run as after each load.
    // Radios across real loads of the empty level "Empty": the UI input
    // manager and one root radio are kept, everything else goes with the level.
    public static class RadioLevelChecks
    {
        static GroupedStateControl s_Keeper;

        public static string SetUpKeptManagerAndRadio()
        {
            UIInputManager manager = ControlKit.Manager(INPUT_MODE.TOUCH_ONLY);
            Object.DontDestroyOnLoad(manager.gameObject);
            s_Keeper = RadioToggleChecks.Radio<GroupedStateControl>("Keeper", null, null);
            s_Keeper.startsOn = true;
            Object.DontDestroyOnLoad(s_Keeper.gameObject);
            s_Keeper.Start();
            return "";
        }

        // Radios under a panel and at the root, of both kinds, started.
        public static string RadiosForTheLevel()
        {
            Transform panel = Check.Make("LevelPanel", true).transform;
            for (int i = 0; i < 2; ++i)
            {
                RadioToggleChecks.Radio<GroupedStateControl>("Under" + i, panel, null).Start();
                RadioToggleChecks.Radio<GroupedStateControl>("LevelRoot" + i, null, null).Start();
                RadioToggleChecks.ObjectRadio("LevelObject" + i, null, null);
            }
            return "";
        }

        // The engine integrates the load at its next preloading step.
        public static void LoadTheEmptyLevel()
        {
            Application.LoadLevel("Empty");
        }

        // No dead key or member in either registry; the keeper is still in
        // the root group, and a new root radio's tap turns off only it.
        public static string AfterTheLoad()
        {
            Check check = new Check();
            check.Equal("Empty", Application.loadedLevelName, "the level loaded");
            check.True(GameObject.Find("LevelPanel") == null && GameObject.Find("LevelRoot0") == null, "the level's radios went");
            CheckLive(check, GroupedStateControl.AllGroups);
            CheckLive(check, ObjectRadioButton.AllGroups);
            check.True(s_Keeper != null && s_Keeper.group.members.Contains(s_Keeper), "the kept radio keeps its group");
            check.Equal(1, s_Keeper.group.members.Count, "alone in it");
            GroupedStateControl fresh = RadioToggleChecks.Radio<GroupedStateControl>("Fresh", null, null);
            fresh.startsOn = false;
            fresh.Start();
            check.True(fresh.group == s_Keeper.group, "the new root radio joins the kept one's group");
            Callbacks.Take();
            fresh.HandleInput(RadioToggleChecks.Tap());
            check.Equal("Keeper:off Fresh:on ", Callbacks.Take(), "the tap reached the live radios only");
            return check.Failures();
        }

        static void CheckLive(Check check, List<ControlGroup> registry)
        {
            foreach (ControlGroup group in registry)
            {
                check.True((object)group.groupKey == null || group.groupKey != null, "no dead key");
                foreach (MonoBehaviour member in group.members)
                    check.True(member != null, "no dead member");
            }
        }
    }

    // Radios and a toggle behind the UI input manager, tapped by scripted
    // touches through the ray tests against their colliders: three sprite
    // radios under "Radios" at x -2, 0 and 2 (pixels 176, 240 and 304, y
    // 160) sharing one click source; a 2 x 2 state toggle at the centre.
    public static class RadioToggleSceneChecks
    {
        static SpriteStateToggle s_Toggle;

        public static string SetUpRadios(Camera camera, AudioSource speaker)
        {
            ControlKit.Manager(INPUT_MODE.TOUCH_ONLY, camera);
            ClickTarget target = Check.Add<ClickTarget>(Check.Make("Target", true));
            Transform parent = Check.Make("Radios", true).transform;
            for (int i = 0; i < 3; ++i)
            {
                GroupedStateControl radio = RadioToggleChecks.Radio<GroupedStateControl>("R" + i, parent, target);
                radio.startsOn = false;
                radio.clickSound = speaker;
                radio.transform.position = new Vector3(-2f + 2f * i, 0f, 5f);
            }
            return "";
        }

        // States A, B and C of strip cells red, green and blue, and a white
        // disabled state, at z 4 (inside the Mesa view, facing the camera).
        public static string SetUpToggle(Camera camera, Material strip)
        {
            ControlKit.Manager(INPUT_MODE.TOUCH_ONLY, camera);
            GameObject owner = Check.Make("Colours", false);
            owner.transform.position = new Vector3(0f, 0f, 4f);
            Check.Add<MeshRenderer>(owner).sharedMaterial = strip;
            s_Toggle = Check.Add<SpriteStateToggle>(owner);
            s_Toggle.width = 2f;
            s_Toggle.height = 2f;
            s_Toggle.anchor = SpriteRoot.AnchorPosition.MiddleCenter;
            string[] names = { "A", "B", "C", "Off" };
            s_Toggle.stateAnims = new TextureAnimDef[names.Length];
            s_Toggle.stateTransitions = new ZarnTransitionList[names.Length];
            s_Toggle.stateTexts = new string[names.Length];
            for (int i = 0; i < names.Length; ++i)
            {
                s_Toggle.stateAnims[i] = AnimKit.State(names[i], 1);
                s_Toggle.stateAnims[i].frameInfos[0].uvs = new Rect(0.25f * i, 0f, 0.25f, 1f);
                s_Toggle.stateTransitions[i] = StateToggleRules.NewStateTransitions();
                s_Toggle.stateTexts[i] = SpriteControlBase.KeepTextMarker;
            }
            owner.active = true;
            return "";
        }

        public static int DrawnObject()
        {
            return s_Toggle.gameObject.GetInstanceID();
        }

        public static string ToggleState()
        {
            return s_Toggle.CurrentStateName;
        }

        public static string RadioStates()
        {
            StringBuilder states = new StringBuilder();
            for (int i = 0; i < 3; ++i)
            {
                GameObject owner = GameObject.Find("R" + i);
                GroupedStateControl radio = owner != null ? (GroupedStateControl)owner.GetComponent(typeof(GroupedStateControl)) : null;
                states.Append(i > 0 ? " " : "").Append(radio == null ? "none" : radio.isOn ? "on" : "off");
            }
            return states.ToString();
        }
    }
}
