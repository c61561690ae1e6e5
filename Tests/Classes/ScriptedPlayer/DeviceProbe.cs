using System;
using KestromEngine;

namespace PlayerProbes
{
    // The scripted-player test's probe (PlayerScriptTest.cmake). Each frame it
    // compares what the engine reports of touches, the emulated mouse, the
    // device orientation, the keyboard, the screen and the time with what the
    // replayed input.jsonl makes of them, and logs "probe failed: ..." for
    // each difference; at quit it logs "probe: N checks passed" when none
    // differed.
    //
    // Preferences: the first run (nothing stored yet) checks the defaults and
    // the refused writes, stores three values and replays the input; the
    // second run, with the same user-defaults folder and no input, reads the
    // three values back.
    public class DeviceProbe : MonoBehaviour
    {
        // The step and seed of input.jsonl's config line.
        const float kFrameSeconds = 0.05f;
        const uint kSeed = 7;
        // The second frame takes the time manager's reset step in place of
        // the clock's, so game time runs this far behind the replay's clock.
        const float kResetLag = kFrameSeconds - 0.02f;
        const string kIntKey = "probe.int";
        const string kFloatKey = "probe.float";
        const string kTextKey = "probe.text";
        const string kStoredText = "h\u00e9llo \u2713";
        // A lone surrogate has no UTF-8 form: the store refuses it.
        const string kUnstorable = "\ud800";

        bool m_Replaying;
        int m_Checks;
        int m_Failures;
        int m_LastRecordedFrame = -1;
        iPhoneKeyboard m_Keyboard;
        WWW m_Request;

        void Start()
        {
            m_Replaying = !PlayerPrefs.HasKey(kIntKey);
            Run(m_Replaying ? (Action)StorePreferences : ReadBackPreferences, "preferences");
            if (m_Replaying)
                Run(CheckSeededDraws, "seeded draws");
        }

        void Update()
        {
            Run(CheckFrame, "frame " + Time.frameCount);
        }

        void OnApplicationQuit()
        {
            if (m_Replaying)
                Check(m_LastRecordedFrame >= 11, "the replay reached recorded frame 11, not " + m_LastRecordedFrame);
            if (m_Failures == 0)
                Debug.Log("probe: " + m_Checks + " checks passed");
            else
                Debug.Log("probe failed: " + m_Failures + " of " + m_Checks + " checks");
        }

        // ---- Preferences ---------------------------------------------------------------------

        void StorePreferences()
        {
            Check(PlayerPrefs.GetInt(kIntKey) == 0, "GetInt of a missing key is 0");
            Check(PlayerPrefs.GetFloat(kFloatKey) == 0.0f, "GetFloat of a missing key is 0.0");
            Check(PlayerPrefs.GetString(kTextKey) == "", "GetString of a missing key is empty");

            string[] refusals = {
                Refusal(() => PlayerPrefs.SetInt(kUnstorable, 1)),
                Refusal(() => PlayerPrefs.SetFloat(kUnstorable, 1.0f)),
                Refusal(() => PlayerPrefs.SetString("probe.refused", kUnstorable)),
            };
            Check(refusals[0] != null && refusals[0] != "", "a refused SetInt raises PlayerPrefsException");
            Check(refusals[1] == refusals[0] && refusals[2] == refusals[0],
                  "the three refusals say the same: '" + string.Join("', '", refusals) + "'");
            Check(!PlayerPrefs.HasKey("probe.refused"), "a refused SetString stores nothing");

            PlayerPrefs.SetInt(kIntKey, 42);
            PlayerPrefs.SetFloat(kFloatKey, 2.5f);
            PlayerPrefs.SetString(kTextKey, kStoredText);
            CheckStoredPreferences();
            Debug.Log("probe: stored the preferences");
        }

        void ReadBackPreferences()
        {
            CheckStoredPreferences();
            Debug.Log("probe: read back the preferences");
        }

        void CheckStoredPreferences()
        {
            CheckEqual(42, PlayerPrefs.GetInt(kIntKey), "the stored int");
            CheckEqual(2.5f, PlayerPrefs.GetFloat(kFloatKey), "the stored float");
            CheckEqual(kStoredText, PlayerPrefs.GetString(kTextKey), "the stored text");
        }

        // The message of the PlayerPrefsException the write raises; null when none.
        static string Refusal(Action write)
        {
            try
            {
                write();
            }
            catch (PlayerPrefsException e)
            {
                return e.Message;
            }
            return null;
        }

        // ---- One frame -----------------------------------------------------------------------

        void CheckFrame()
        {
            CheckEqual(640, Screen.width, "Screen.width");
            CheckEqual(960, Screen.height, "Screen.height");
            Touch[] touches = Input.touches;
            Check(touches != null && touches.Length == Input.touchCount, "touches holds touchCount touches");
            if (m_Replaying)
                CheckReplayedFrame(touches);
            else
                CheckEqual(0, touches.Length, "touches without input");
        }

        void CheckReplayedFrame(Touch[] touches)
        {
            // Recorded frame f is fed before the player's frame f + 1.
            int recorded = Time.frameCount - 1;
            m_LastRecordedFrame = recorded;
            CheckTime(recorded);
            CheckEqual(recorded < 4 ? 1 : 2, Input.deviceOrientation, "deviceOrientation");
            CheckTouches(recorded, touches);
            CheckKeyboard(recorded);
            CheckWebRequest(recorded);
        }

        // A request to a closed loopback port, made in frame 3, has failed
        // when frame 4 starts: no frame of a replay starts while one is in flight.
        void CheckWebRequest(int recorded)
        {
            if (recorded == 3)
            {
                m_Request = new WWW("http://127.0.0.1:1/");
                Check(m_Request.error == null, "the request has not failed as it is made");
            }
            else if (recorded == 4)
            {
                Check(!string.IsNullOrEmpty(m_Request.error), "the request made in frame 3 failed by frame 4");
                m_Request.Dispose();
            }
        }

        // Every frame moves the replay's clock by one step, the start-up's two too.
        void CheckTime(int recorded)
        {
            CheckClose(recorded * kFrameSeconds, Time.realtimeSinceStartup, "realtimeSinceStartup");
            if (recorded < 1)
                return;
            CheckClose(recorded * kFrameSeconds - kResetLag, Time.time, "time");
            CheckClose(Time.time, Time.timeSinceLevelLoad, "timeSinceLevelLoad");
            if (recorded > 1)
                CheckClose(kFrameSeconds, Time.deltaTime, "deltaTime");
        }

        // The engine's generator (xorshift128) seeded with the config's seed:
        // the first draws, before any other script drew, are these.
        void CheckSeededDraws()
        {
            uint x = kSeed, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
            for (int i = 0; i < 3; ++i)
            {
                uint t = x ^ (x << 11);
                x = y;
                y = z;
                z = w;
                w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
                CheckEqual((int)(w % 1000u), KestromEngine.Random.Range(0, 1000), "seeded draw " + i);
            }
        }

        // One finger: began at view point (100, 150), moved to (110, 170), then
        // ended there. Screen pixels are twice the points, from the bottom left
        // of the 960-pixel-high screen.
        void CheckTouches(int recorded, Touch[] touches)
        {
            Vector2 began = new Vector2(200, 660), moved = new Vector2(220, 620);
            if (recorded == 5)
                CheckTouch(touches, began, Vector2.zero, 0.0f, iPhoneTouchPhase.Began);
            else if (recorded == 6)
                CheckTouch(touches, moved, new Vector2(20, -40), kFrameSeconds, iPhoneTouchPhase.Moved);
            else if (recorded == 7)
                CheckTouch(touches, moved, Vector2.zero, kFrameSeconds, iPhoneTouchPhase.Ended);
            else
                CheckEqual(0, touches.Length, "touches");

            // The mouse follows the first finger and stays where it was lifted.
            Vector2 mouse = recorded < 5 ? Vector2.zero : recorded == 5 ? began : moved;
            CheckEqual((Vector3)mouse, Input.mousePosition, "mousePosition");
        }

        void CheckTouch(Touch[] touches, Vector2 position, Vector2 delta, float deltaTime, iPhoneTouchPhase phase)
        {
            if (!Check(touches.Length == 1, "one touch, not " + touches.Length))
                return;
            Touch touch = touches[0];
            CheckEqual(0, touch.fingerId, "fingerId");
            CheckEqual(position, touch.position, "position");
            CheckEqual(delta, touch.deltaPosition, "deltaPosition");
            CheckClose(deltaTime, touch.deltaTime, "touch deltaTime");
            CheckEqual(1, touch.tapCount, "tapCount");
            CheckEqual(phase, touch.phase, "phase");
            CheckEqual(touch, Input.GetTouch(0), "GetTouch(0) against touches[0]");
            string raised = null;
            try
            {
                Input.GetTouch(1);
            }
            catch (KestromException e)
            {
                raised = e.Message;
            }
            CheckEqual("Index out of bounds.", raised, "GetTouch past the touches");
        }

        // Opened in recorded frame 8; "kestrom" is typed in 9 and Return pressed in 10.
        void CheckKeyboard(int recorded)
        {
            if (recorded == 8)
                m_Keyboard = iPhoneKeyboard.Open("", iPhoneKeyboardType.Default, false, false, false);
            if (recorded < 8)
                return;
            CheckEqual(recorded < 9 ? "" : "kestrom", m_Keyboard.text, "keyboard text");
            CheckEqual(recorded >= 10, m_Keyboard.done, "keyboard done");
        }

        // ---- Checks --------------------------------------------------------------------------

        void Run(Action checks, string what)
        {
            try
            {
                checks();
            }
            catch (Exception e)
            {
                Check(false, what + " threw " + e);
            }
        }

        bool Check(bool ok, string what)
        {
            ++m_Checks;
            if (!ok)
            {
                ++m_Failures;
                Debug.Log("probe failed: frame " + Time.frameCount + ": " + what);
            }
            return ok;
        }

        void CheckEqual<T>(T expected, T actual, string what)
        {
            Check(Equals(expected, actual), what + ": expected " + expected + ", read " + actual);
        }

        void CheckClose(float expected, float actual, string what)
        {
            Check(Math.Abs(expected - actual) < 1e-5f, what + ": expected " + expected.ToString("R") +
                  ", read " + actual.ToString("R"));
        }
    }
}
