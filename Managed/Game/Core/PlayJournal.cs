using System.Globalization;

// One line in the log for each turn a player can see or cause: a screen
// change asked for, dropped or finished, a button's press, a run waiting
// for its tap and taking it, the results shown, a coin balance changed.
// Each line carries the frame, so a recorded play's log can be read
// against its input.
public static class PlayJournal
{
    public const string Prefix = "Journal ";

    public static void Note(string what)
    {
        GameEnvironment.Log(Prefix + GameEnvironment.FrameCount().ToString(CultureInfo.InvariantCulture) + ": " + what);
    }
}
