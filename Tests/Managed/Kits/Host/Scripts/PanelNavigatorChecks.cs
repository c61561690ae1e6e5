using System.Collections;
using System.Text;
using KestromEngine;

namespace UIKitTests
{
    // The panel navigator over three panels of sort index 1, 2 and 3 (made
    // in the order 2, 3, 1), the first shown at start; moves are read from
    // the transition each panel last started.
    public static class PanelNavigatorChecks
    {
        static UIPanelNavigator s_Navigator;
        static UISimplePanel s_One, s_Two, s_Three;

        // Woken, its start coroutine run to its first wait.
        static IEnumerator Menu(bool circular, bool linearBack)
        {
            GameObject owner = Check.Make("Navigator", false);
            s_Navigator = Check.Add<UIPanelNavigator>(owner);
            s_Two = PanelChecks.Panel<UISimplePanel>("Two", owner.transform, 2);
            s_Three = PanelChecks.Panel<UISimplePanel>("Three", owner.transform, 3);
            s_One = PanelChecks.Panel<UISimplePanel>("One", owner.transform, 1);
            s_Navigator.startPanel = s_One;
            s_Navigator.circular = circular;
            s_Navigator.linearBack = linearBack;
            owner.active = true;
            foreach (UIPanelBase panel in new UIPanelBase[] { s_One, s_Two, s_Three })
                panel.Start();
            IEnumerator start = s_Navigator.Start();
            start.MoveNext();
            return start;
        }

        static string Current()
        {
            return s_Navigator.CurrentPanel != null ? s_Navigator.CurrentPanel.name : "none";
        }

        static string History()
        {
            string names = "";
            foreach (UIPanelBase panel in s_Navigator.history)
                names += (names.Length > 0 ? " " : "") + (panel != null ? panel.name : "null");
            return names;
        }

        public static string StepForwardReportsWhetherMoreFollow()
        {
            Check check = new Check();
            Menu(false, false);
            check.True(UIPanelNavigator.Instance == s_Navigator, "the first navigator is the instance");
            check.Equal("One", s_Navigator.panels[0].name, "sorted by index");
            check.True(s_One.Container == (IUIContainer)s_Navigator, "the navigator contains its panels");
            check.True(s_Navigator.StepForward(), "one more follows the second");
            check.True(!s_Navigator.StepForward(), "none follows the third");
            check.Equal(UIPanelBase.HideForward, s_Two.currentTransitionIndex, "the second hid forwards");
            check.Equal(UIPanelBase.ShowForward, s_Three.currentTransitionIndex, "the third came in forwards");
            check.True(!s_Navigator.StepForward(), "past the end");
            check.Equal("Three", Current(), "nothing changed");
            check.Equal("One Two Three", History(), "history");
            s_Navigator.circular = true;
            check.True(s_Navigator.StepForward(), "circular wraps");
            check.Equal("One", Current(), "to the first");
            return check.Failures();
        }

        public static string StepBackWalksTheHistory()
        {
            Check check = new Check();
            Menu(false, false);
            s_Navigator.StepForward();
            s_Navigator.StepForward();
            check.True(s_Navigator.StepBack(), "more history behind the second");
            check.Equal("Two", Current(), "the second again");
            check.Equal(UIPanelBase.HideBack, s_Three.currentTransitionIndex, "the third hid backwards");
            check.Equal(UIPanelBase.ShowBack, s_Two.currentTransitionIndex, "the second came in backwards");
            check.True(!s_Navigator.StepBack(), "one history element left");
            check.Equal("One", Current(), "the first again");
            check.True(!s_Navigator.StepBack(), "nothing further back");
            check.Equal("One", History(), "history");
            return check.Failures();
        }

        public static string AutoGoesBackToALowerIndexAndForwardToAnEqualOne()
        {
            Check check = new Check();
            Menu(false, false);
            s_Navigator.ShowPanel("three");
            s_Navigator.ShowPanel(1);
            check.Equal(UIPanelBase.HideBack, s_Three.currentTransitionIndex, "3 to 1 hides backwards");
            check.Equal(UIPanelBase.ShowBack, s_One.currentTransitionIndex, "and shows backwards");
            s_Two.sortIndex = 1;
            s_Navigator.ShowPanel(s_Two);
            check.Equal(UIPanelBase.HideForward, s_One.currentTransitionIndex, "an equal index hides forwards");
            check.Equal(UIPanelBase.ShowForward, s_Two.currentTransitionIndex, "and shows forwards");
            ZarnTransition before = s_Two.currentTransition;
            int entries = s_Navigator.history.Count;
            s_Two.currentTransition = null;
            s_Navigator.ShowPanel(s_Two);
            check.True(s_Two.currentTransition == null, "showing the current starts nothing");
            check.Equal(entries, s_Navigator.history.Count, "nor adds history");
            s_Two.currentTransition = before;
            s_Navigator.ShowPanel("nobody");
            check.Equal("Two", Current(), "an unknown name changes nothing");
            return check.Failures();
        }

        public static string HidingTwiceMarksTheHistoryOnce()
        {
            Check check = new Check();
            Menu(false, false);
            s_Navigator.HidePanel();
            s_Navigator.HidePanel();
            check.Equal("none", Current(), "nothing shown");
            check.Equal("One null", History(), "one mark");
            check.Equal(UIPanelBase.HideBack, s_One.currentTransitionIndex, "AUTO hides backwards");
            return check.Failures();
        }

        // A listed panel is neither sorted again nor re-contained; a panel below
        // a nested container stays out but takes the navigator's layer.
        public static string AddChildAndCollectionRules()
        {
            Check check = new Check();
            Menu(false, false);
            RecordingContainer other = Check.Add<RecordingContainer>(Check.Make("Other", true));
            s_One.container = other;
            s_Navigator.panels.Reverse();
            s_Navigator.AddChild(s_One.gameObject);
            check.Equal("Three", s_Navigator.panels[0].name, "not sorted again");
            check.True(s_One.Container == (IUIContainer)other, "its container untouched");
            UISimplePanel nested = PanelChecks.Panel<UISimplePanel>("Nested", s_Two.transform, 0);
            s_Navigator.gameObject.layer = 5;
            s_Navigator.CollectPanels();
            check.Equal(3, s_Navigator.panels.Count, "the nested panel is not collected");
            check.Equal(5, nested.gameObject.layer, "but moved to the navigator's layer");
            UISimplePanel late = PanelChecks.Panel<UISimplePanel>("Late", null, 0);
            s_Navigator.AddChild(late.gameObject);
            check.Equal("Late", s_Navigator.panels[0].name, "a new panel joins in order");
            check.True(late.Container == (IUIContainer)s_Navigator, "contained");
            s_Navigator.RemoveChild(late.gameObject);
            check.Equal(3, s_Navigator.panels.Count, "and leaves");
            check.True(late.Container == null, "uncontained");
            return check.Failures();
        }

        // Panels of stored indices far apart (their difference past the int
        // range) join in the order of their indices.
        public static string ExtremeSortIndicesJoinInOrder()
        {
            Check check = new Check();
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(Check.Make("Navigator", true));
            foreach (int index in new[] { 1, int.MinValue, int.MaxValue, -1, 0 })
                navigator.AddChild(PanelChecks.Panel<UISimplePanel>(index.ToString(), null, index).gameObject);
            StringBuilder order = new StringBuilder();
            foreach (UIPanelBase panel in navigator.panels)
                order.Append(order.Length > 0 ? " " : "").Append(panel.name);
            check.Equal(int.MinValue + " -1 0 1 " + int.MaxValue, order.ToString(), "ascending");
            return check.Failures();
        }

        public static string HiddenPanelsDeactivateOneFrameAfterStart()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Navigator", false);
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
            UISimplePanel first = PanelChecks.Panel<UISimplePanel>("First", owner.transform, 1);
            UISimplePanel second = PanelChecks.Panel<UISimplePanel>("Second", owner.transform, 2);
            navigator.defaultPanel = first;
            navigator.deactivateHidden = true;
            owner.active = true;
            IEnumerator start = navigator.Start();
            check.True(start.MoveNext(), "waits a frame");
            check.True(second.gameObject.active, "still active in the first frame");
            check.True(!start.MoveNext(), "ends after it");
            check.True(!second.gameObject.active, "the hidden panel is off");
            check.True(first.gameObject.active, "the start panel stays");
            navigator.StepForward();
            check.True(second.gameObject.active, "brought in active");
            return check.Failures();
        }

        public static string MovesWithoutPanelsChangeNothing()
        {
            Check check = new Check();
            GameObject owner = Check.Make("Empty", true);
            UIPanelNavigator navigator = Check.Add<UIPanelNavigator>(owner);
            navigator.circular = true;
            navigator.linearBack = true;
            check.True(!navigator.StepForward(), "circular forward");
            check.True(!navigator.StepBack(), "circular back in list order");
            navigator.linearBack = false;
            navigator.allowNoPanel = true;
            check.True(!navigator.StepBack(), "back in history");
            check.Equal(0, navigator.history.Count, "the history of an empty menu");
            return check.Failures();
        }

        public static void ShowUnknownIndex()
        {
            Menu(false, false);
            s_Navigator.ShowPanel(42);
        }
    }
}
