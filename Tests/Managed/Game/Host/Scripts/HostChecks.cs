using System.Collections.Generic;
using System.Globalization;
using System.Text;
using KestromEngine;

namespace GameTests
{
    // Reads the touches in its Update, as a game script does: one text per
    // frame, "<finger> <x>,<y> <phase>" for each touch.
    public class TouchReader : MonoBehaviour
    {
        public static readonly List<string> Frames = new List<string>();

        void Update()
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < Input.touchCount; ++i)
            {
                Touch touch = Input.GetTouch(i);
                text.Append(touch.fingerId).Append(' ').Append(Check.Text(touch.position.x)).Append(',')
                    .Append(Check.Text(touch.position.y)).Append(' ').Append(touch.phase).Append(';');
            }
            Frames.Add(text.ToString());
        }
    }

    // The host's own services as the game's scripts meet them.
    public static class HostChecks
    {
        public static void PlaceTouchReader()
        {
            TouchReader.Frames.Clear();
            Check.Add<TouchReader>(Check.Make("Touch Reader"));
        }

        public static string TouchFrames()
        {
            return string.Join("|", TouchReader.Frames.ToArray());
        }

        // Three whole and three fractional draws through the game's seam.
        public static string Draws()
        {
            StringBuilder text = new StringBuilder();
            for (int i = 0; i < 3; ++i)
                text.Append(GameEnvironment.RandomInt(0, 1000)).Append(' ');
            for (int i = 0; i < 3; ++i)
                text.Append(Check.Text(GameEnvironment.RandomFloat(0.0f, 1.0f))).Append(' ');
            return text.ToString();
        }

        public static string Today()
        {
            return GameEnvironment.Now().ToString("yyyy-MM-dd HH:mm:ss", CultureInfo.InvariantCulture);
        }

        // Fails when an earlier test's preference is still there; then stores one.
        public static string PreferencesStartEmpty()
        {
            Check check = new Check();
            check.True(!PlayerPrefs.HasKey("host.written"), "a preference of an earlier test is still stored");
            PlayerPrefs.SetInt("host.written", 1);
            check.Equal(1, PlayerPrefs.GetInt("host.written"), "the stored preference");
            return check.Failures();
        }
    }
}
