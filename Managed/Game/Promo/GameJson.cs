// The promotion's JSON reader and writer: objects become Hashtables,
// arrays ArrayLists, numbers doubles. A \u escape is kept in the text as a
// character entity rather than decoded. The last decode's error index is
// shared (main thread only).
public class GameJson
{
    static readonly GameJson s_Instance = new GameJson();

    public int lastErrorIndex = -1;
    public string lastDecode;

    [Unbuilt("6.119")]
    public static object Decode(string json) { return null; }

    public static bool LastDecodeSucceeded()
    {
        return s_Instance.lastErrorIndex == -1;
    }

    public static int GetLastErrorIndex()
    {
        return s_Instance.lastErrorIndex;
    }

    [Unbuilt("6.119")]
    public static string GetLastErrorSnippet() { return ""; }

    [Unbuilt("6.119")]
    public static string Encode(object value) { return null; }
}

// Base64 text to bytes: blocks of four characters, "=" padding; characters
// past the last whole block are ignored.
public class Base64Decoder
{
    public string input;
    public int length;
    public int padCount;
    public int blockCount;
    public int outputLength;

    [Unbuilt("6.119")]
    public Base64Decoder(string text) { }

    [Unbuilt("6.119")]
    public byte[] Decode() { return new byte[0]; }
}
