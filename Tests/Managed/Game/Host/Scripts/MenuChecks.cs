using System.Collections;
using System.Collections.Generic;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // Writes the touch manager's tracks after every frame's updates:
    // "<finger>:<phase>" for each, in order, one text per frame.
    public class TrackRecorder : MonoBehaviour
    {
        public static readonly List<string> Frames = new List<string>();

        void LateUpdate()
        {
            StringBuilder text = new StringBuilder();
            TouchInputManager manager = TouchInputManager.Instance;
            if (manager.HasTouches())
            {
                foreach (TouchTrack track in manager.GetTracks())
                {
                    FakeTouch touch = track.GetTouch();
                    text.Append(touch.fingerId).Append(':').Append(touch.phase);
                    if (track.GetVelocity() != Vector2.zero)
                        text.Append(" moving");
                    text.Append(';');
                }
            }
            Frames.Add(text.ToString());
        }
    }

    // The same for the promotion screen's touch tracker.
    public class TrackerRecorder : MonoBehaviour
    {
        public static readonly List<string> Frames = new List<string>();

        void LateUpdate()
        {
            StringBuilder text = new StringBuilder();
            TrackedTouch[] touches = TouchTracker.Instance.GetTouches();
            if (touches != null)
            {
                foreach (TrackedTouch tracked in touches)
                    text.Append(tracked.touch.fingerId).Append(':').Append(tracked.touch.phase).Append(';');
            }
            Frames.Add(text.ToString());
        }
    }

    // A button that counts its presses by name, without the click sound.
    public class CountingButton : MenuActionBase
    {
        public static readonly List<string> Presses = new List<string>();
        public bool rearmAtStart;

        public override void OnStartHook()
        {
            rearm = rearmAtStart;
        }

        public override void OnPress()
        {
            Presses.Add(name + "@" + Time.frameCount);
        }
    }

    // A step whose routines log when they start and end, in seconds of game time.
    public class LoggedStep : TransitionStep
    {
        public static readonly List<string> Log = new List<string>();
        readonly string m_Name;

        public LoggedStep(string name)
        {
            m_Name = name;
        }

        public override IEnumerator[] EnterRoutines()
        {
            return new IEnumerator[] { Logged("enter") };
        }

        public override IEnumerator MainRoutine()
        {
            return Logged("exit");
        }

        IEnumerator Logged(string what)
        {
            Log.Add(m_Name + " " + what + " " + Time.frameCount);
            yield return null;
            yield return null;
            Log.Add(m_Name + " " + what + " done " + Time.frameCount);
        }
    }

    // The touch manager, menu buttons, the pause and the transition manager
    // as scenes use them.
    public static class MenuChecks
    {
        public static void PlaceTrackRecorder()
        {
            TrackRecorder.Frames.Clear();
            Check.Make("Touch Input Holder");
            TouchInputManager.Instance.name = "Touch Input";
            Check.Add<TrackRecorder>(Check.Make("Track Recorder"));
        }

        public static string TrackFrames()
        {
            return string.Join("|", TrackRecorder.Frames.ToArray());
        }

        public static void PlaceTrackerRecorder()
        {
            TrackerRecorder.Frames.Clear();
            Check.Make("Tracker Holder");
            Check.Add<TrackerRecorder>(Check.Make("Tracker Recorder"));
        }

        public static string TrackerFrames()
        {
            return string.Join("|", TrackerRecorder.Frames.ToArray());
        }

        // The promotion's tracker: empty is null; a finger first seen moving
        // begins, one first seen resting is kept without beginning, an ended
        // finger it never saw is not added; a finger from an earlier screen
        // gives nothing until it is lifted.
        public static string TrackerCarriesNothingFromBeforeAndEmptyIsNull()
        {
            Check check = new Check();
            TouchTracker tracker = TouchTracker.Instance;
            check.True(!tracker.HasTouches() && tracker.GetTouches() == null, "empty: no touches, null");
            tracker.Feed(new NotificationFakeTouch(5, new Vector2(10, 20), new Vector2(1, 0), 0.1f, 1,
                                                   TouchInputManager.Moved));
            tracker.Feed(new NotificationFakeTouch(6, new Vector2(10, 20), Vector2.zero, 0.1f, 1,
                                                   TouchInputManager.Ended));
            TrackedTouch[] touches = tracker.GetTouches();
            check.Equal(1, touches.Length, "the moved finger, not the ended one");
            check.Equal("Touch 5 phase Began", touches[0].touch.ToString(), "began, by name");
            check.True(touches[0].active, "fed this frame");
            touches[0] = null;
            check.True(tracker.GetTouches()[0] != null, "GetTouches hands out a copy");
            tracker.Feed(new NotificationFakeTouch(7, new Vector2(30, 20), Vector2.zero, 0.1f, 1,
                                                   TouchInputManager.Stationary));
            check.Equal("Touch 7 phase Stationary", tracker.GetTouches()[1].touch.ToString(), "a resting finger does not begin");
            TransitionManager.Instance.carried.Keep(8);
            foreach (int phase in new[] { TouchInputManager.Moved, TouchInputManager.Stationary, TouchInputManager.Began })
                tracker.Feed(new NotificationFakeTouch(8, new Vector2(40, 20), Vector2.zero, 0.1f, 1, phase));
            check.Equal(2, tracker.GetTouches().Length, "a finger from an earlier screen: nothing");
            TransitionManager.Instance.carried.Lift(8);
            tracker.Feed(new NotificationFakeTouch(8, new Vector2(40, 20), Vector2.zero, 0.1f, 1, TouchInputManager.Began));
            check.Equal("Touch 8 phase Began", tracker.GetTouches()[2].touch.ToString(), "lifted, its next touch begins");
            return check.Failures();
        }

        // A finger first seen moving begins a track (it began on this screen
        // before the manager was made); one seen resting is tracked without
        // beginning; a finger from an earlier screen has no track until it
        // is lifted, and the manager's carried fingers hold no more than the
        // fingers reported.
        public static string AFingerFromAnEarlierScreenHasNoTrackUntilLifted()
        {
            Check check = new Check();
            TouchInputManager manager = TouchInputManager.Instance;
            check.True(manager.GetTracks() == null && manager.GetFirstTrack() == null, "no track yet");
            manager.ProcessTouch(new FakeTouch(5, new Vector2(10, 20), new Vector2(1, 0), 0.1f, 1, TouchInputManager.Moved));
            manager.ProcessTouch(new FakeTouch(6, new Vector2(10, 20), Vector2.zero, 0.1f, 1, TouchInputManager.Ended));
            check.Equal(1, manager.tracks.Count, "the moved finger's track, none for the ended one");
            check.Equal(TouchInputManager.Began, manager.GetFirstTrack().GetTouch().phase, "its first record");
            manager.ProcessTouch(new FakeTouch(5, new Vector2(12, 20), new Vector2(2, 0), 0.1f, 1, TouchInputManager.Moved));
            check.Equal(1, manager.tracks.Count, "the next record updates it");
            check.Equal(TouchInputManager.Moved, manager.GetFirstTrack().GetTouch().phase, "its latest record");
            TouchTrack[] copy = manager.GetTracks();
            copy[0] = null;
            check.True(manager.GetFirstTrack() != null, "GetTracks hands out a copy");
            manager.ProcessTouch(new FakeTouch(7, new Vector2(30, 20), Vector2.zero, 0.1f, 1, TouchInputManager.Stationary));
            check.Equal(TouchInputManager.Stationary, manager.GetTracks()[1].GetTouch().phase, "resting: no beginning");

            CarriedFingers carried = TransitionManager.Instance.carried;
            carried.Keep(8);
            carried.Keep(9);
            foreach (int phase in new[] { TouchInputManager.Moved, TouchInputManager.Stationary, TouchInputManager.Began })
                manager.ProcessTouch(new FakeTouch(8, new Vector2(40, 20), new Vector2(1, 0), 0.1f, 1, phase));
            check.Equal(2, manager.tracks.Count, "a finger from an earlier screen: no track");
            carried.Lift(8);
            manager.ProcessTouch(new FakeTouch(8, new Vector2(40, 20), Vector2.zero, 0.1f, 1, TouchInputManager.Began));
            check.Equal(3, manager.tracks.Count, "lifted, its next touch has one");
            carried.Sweep();
            carried.Keep(9);
            carried.Sweep();
            check.True(carried.IsCarried(9), "reported since the last sweep: kept");
            carried.Sweep();
            check.Equal(0, carried.Count, "unreported for a frame: forgotten");
            return check.Failures();
        }

        // The menu camera of every menu scene on an orthographic camera the
        // engine side made: 10 units in front of the menu layer, found
        // through the locator on its object.
        public static MenuCamera PlaceMenuCamera(GameObject holder)
        {
            holder.transform.position = new Vector3(0.0f, 0.0f, -10.0f);
            MenuCamera menuCamera = Check.Add<MenuCamera>(holder);
            Check.Add<MenuCameraLocator>(holder);
            return menuCamera;
        }

        public static float OrthoSize()
        {
            return MenuCameraLocator.Instance.GetMenuCamera().OrthoSize();
        }

        // A square button of two units centred at (x, y) on the menu layer.
        public static CountingButton PlaceButton(string name, float x, float y, bool rearm, Material material)
        {
            GameObject made = Check.Make(name);
            made.transform.position = new Vector3(x, y, 0.0f);
            Mesh mesh = Check.Track(new Mesh());
            mesh.vertices = new[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0),
                                    new Vector3(-1, 1, 0) };
            mesh.triangles = new[] { 0, 2, 1, 0, 3, 2 };
            Check.Add<MeshFilter>(made).mesh = mesh;
            MeshRenderer shown = Check.Add<MeshRenderer>(made);
            if (material != null)
                shown.sharedMaterial = material;
            CountingButton button = Check.Add<CountingButton>(made);
            button.rearmAtStart = rearm;
            return button;
        }

        public static void PlaceButtons(Material material, GameObject camera)
        {
            CountingButton.Presses.Clear();
            PlaceMenuCamera(camera);
            PlaceButton("Latched", 0.0f, 0.0f, false, null);
            PlaceButton("Rearmed", 5.0f, 0.0f, true, null);
            PlaceButton("Dimmed", -5.0f, 0.0f, true, material).Dim(false);
            // Two that overlap about (0, 6).
            PlaceButton("Over A", 0.0f, 6.0f, false, null);
            PlaceButton("Over B", 0.5f, 6.0f, false, null);
        }

        public static string Presses()
        {
            return string.Join(" ", CountingButton.Presses.ToArray());
        }

        // The button's rectangle in screen pixels, "minX minY maxX maxY".
        public static string ScreenRect(string name)
        {
            MenuActionBase button = GameObject.Find(name).GetComponent<CountingButton>();
            button.UpdateScreenRect();
            return Check.Text(button.screenMin.x) + " " + Check.Text(button.screenMin.y) + " " +
                   Check.Text(button.screenMax.x) + " " + Check.Text(button.screenMax.y);
        }

        // The latched button pulsing for 1,000 frames keeps within half a
        // per cent of its rest scale; hidden, it keeps its scale.
        public static void StartPulse(string name, bool hidden)
        {
            MenuActionBase button = GameObject.Find(name).GetComponent<CountingButton>();
            button.transform.localScale = new Vector3(2.0f, 2.0f, 1.0f);
            button.pulse = true;
            if (hidden)
                button.Hide();
        }

        public static string ScaleOf(string name)
        {
            return Check.Text(GameObject.Find(name).transform.localScale.x);
        }

        // ---- Pause ----

        public static void PlacePausePanel(GameObject camera)
        {
            PlaceMenuCamera(camera);
            Check.Add<PauseMenuPanel>(Check.Make("Pause Panel"));
        }

        public static string PanelHeight()
        {
            return Check.Text(PauseMenuPanel.Instance.transform.localPosition.y);
        }

        public static void Pause() { GamePause.Instance.Pause(); }
        public static void Resume() { GamePause.Instance.Resume(); }
        public static bool IsPaused() { return GamePause.Instance.IsPaused(); }

        // ---- Transitions ----

        public static void RunLogged(string name)
        {
            TransitionManager.Instance.Run(new LoggedStep(name));
        }

        // A step whose arriving routine throws after a frame.
        public class ThrowingStep : TransitionStep
        {
            public override IEnumerator[] EnterRoutines()
            {
                return new IEnumerator[] { Throwing() };
            }

            static IEnumerator Throwing()
            {
                yield return null;
                throw new System.InvalidOperationException("a routine that fails");
            }
        }

        public static void RunThrowing()
        {
            TransitionManager.Instance.Run(new ThrowingStep());
        }

        // A step whose arriving routine logs each frame it runs, for as many
        // frames as it is given: a change that outlives its gate.
        public class SlowStep : TransitionStep
        {
            readonly string m_Name;
            readonly int m_Frames;

            public SlowStep(string name, int frames)
            {
                m_Name = name;
                m_Frames = frames;
            }

            public override IEnumerator[] EnterRoutines()
            {
                return new IEnumerator[] { Slow() };
            }

            IEnumerator Slow()
            {
                for (int i = 0; i < m_Frames; ++i)
                {
                    LoggedStep.Log.Add(m_Name + " " + i);
                    yield return null;
                }
                LoggedStep.Log.Add(m_Name + " done");
            }
        }

        public static bool RunSlow(string name, int frames)
        {
            return TransitionManager.Instance.Run(new SlowStep(name, frames));
        }

        public static void SetAbandonFrames(int frames) { TransitionManager.abandonAfterFrames = frames; }

        public static void RestoreAbandonFrames() { TransitionManager.abandonAfterFrames = 900; }

        public static bool TransitionChanging() { return TransitionManager.IsChanging(); }

        public static string TransitionLog()
        {
            string log = string.Join(", ", LoggedStep.Log.ToArray());
            LoggedStep.Log.Clear();
            return log;
        }

        public static bool TransitionBusy() { return TransitionManager.Instance.IsBusy(); }

        public static string ManagerState()
        {
            TransitionManager manager = TransitionManager.Instance;
            return manager.name + " awakened " + manager.awakened + " just started " + manager.JustStarted();
        }

        public static bool IsOldDevice() { return TransitionManager.IsOldDevice(); }

        // A second manager that wakes stays unused; a destroyed one is made anew.
        public static string SecondManagerIsUnused()
        {
            Check check = new Check();
            TransitionManager first = TransitionManager.Instance;
            GameObject other = Check.Make("Other Manager");
            Check.Add<TransitionManager>(other);
            check.True(TransitionManager.Instance == first, "the first stays the one");
            check.Equal("Other Manager", other.name, "the second keeps its name");
            Object.DestroyImmediate(first.gameObject);
            TransitionManager fresh = TransitionManager.Instance;
            check.True(fresh != null && fresh != first && fresh.gameObject != other, "a destroyed one counts as none");
            Check.Track(fresh.gameObject);
            return check.Failures();
        }
    }

    // Listens for the parent messenger's two signals.
    public class SignalListener : MonoBehaviour
    {
        public static readonly List<string> Heard = new List<string>();

        void OnFirstSignal() { Heard.Add("first"); }
        void OnSecondSignal() { Heard.Add("second"); }
    }

    // The small menu and scene scripts.
    public static class SmallScriptChecks
    {
        public static void PlaceScalePulse()
        {
            GameObject made = Check.Make("Pulsing");
            made.transform.localScale = new Vector3(2.0f, 4.0f, 1.0f);
            Check.Add<ScalePulse>(made);
        }

        // "<x> <y>" of the pulsing object's scale.
        public static string PulseScale()
        {
            Vector3 scale = GameObject.Find("Pulsing").transform.localScale;
            return Check.Text(scale.x) + " " + Check.Text(scale.y);
        }

        // A fresh marker goes by what is stored the first time it advances.
        public static string StepMarkerStates()
        {
            Check check = new Check();
            StepMarker marker = StepMarker.Instance;
            check.Equal(GameNames.StepMarkerObject, marker.name, "made on its own object");
            marker.Advance();
            check.Equal(StepMarker.Nothing, marker.state, "nothing stored: it stays at 0");
            marker.MarkPending();
            check.Equal(StepMarker.Pending, PlayerPrefs.GetInt(GameNames.StepMarkerPrefix + GameNames.StepMarkerSuffix),
                        "pending is stored");
            marker.Advance();
            check.Equal(StepMarker.Done, marker.state, "then done");
            marker.MarkPending();
            marker.Advance();
            check.Equal(StepMarker.Done, PlayerPrefs.GetInt(GameNames.StepMarkerPrefix + GameNames.StepMarkerSuffix),
                        "done stays done");
            check.Equal(4, GameNames.StepMarkerPrefix.Length, "the key's prefix");
            check.Equal(5, GameNames.StepMarkerSuffix.Length, "the key's suffix");
            return check.Failures();
        }

        public static void PlaceFittedCamera(GameObject camera)
        {
            Check.Add<ScreenFitCamera>(camera);
        }

        public static float FittedSize(GameObject camera)
        {
            return camera.camera.orthographicSize;
        }

        public static void PlaceBobber(int axis)
        {
            GameObject made = Check.Make("Bobber " + axis);
            made.transform.position = new Vector3(1.0f, 2.0f, 3.0f);
            Check.Add<Bobber>(made).axis = axis;
        }

        public static string BobberPosition(int axis)
        {
            Vector3 at = GameObject.Find("Bobber " + axis).transform.position;
            return Check.Text(at.x) + " " + Check.Text(at.y) + " " + Check.Text(at.z);
        }

        public static void MoveBobber(int axis)
        {
            GameObject.Find("Bobber " + axis).transform.position = new Vector3(9.0f, 9.0f, 9.0f);
        }

        // The preview on an animated object the engine side made; a step
        // answers "<current> <its clip, when it plays>".
        public static void PlacePreview(GameObject animated)
        {
            Check.Add<AnimationPreview>(animated);
        }

        public static string PreviewStep(GameObject animated, int by)
        {
            AnimationPreview preview = animated.GetComponent<AnimationPreview>();
            if (by != 0)
                preview.Step(by);
            string name = preview.clipNames[preview.current];
            return preview.current + " " + (animated.animation.IsPlaying(name) ? name : "(not playing)");
        }

        // A relay under a parent no script of which takes the message, and a
        // messenger under a listening parent.
        public static void RelayAndMessenger()
        {
            SignalListener.Heard.Clear();
            GameObject parent = Check.Make("Relay Parent");
            Check.Add<MessageRelay>(Check.MakeChild("Relay", parent)).Relay("NobodyTakesThis");
            GameObject listening = Check.Make("Listening Parent");
            Check.Add<SignalListener>(listening);
            Check.Add<ParentMessenger>(Check.MakeChild("Messenger", listening));
        }

        public static string MessengerSignals()
        {
            ParentMessenger messenger = GameObject.Find("Messenger").GetComponent<ParentMessenger>();
            messenger.SendFirst();
            messenger.SendSecond();
            return string.Join(" ", SignalListener.Heard.ToArray());
        }
    }
}
