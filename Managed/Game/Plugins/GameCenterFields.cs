using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;

// How the game-service records read the members of a decoded answer. A
// malformed answer raises: the receiver stops, its event is not raised and
// the host logs the exception.
//  - texts: the member when it is a string, else null;
//  - truths: a missing or null member raises NullReferenceException, another
//    kind InvalidCastException;
//  - numbers: from the decoded double; missing raises NullReferenceException,
//    another kind InvalidCastException, a fraction where a whole number is
//    due FormatException, a value out of range OverflowException;
//  - dates: seconds since 1970-01-01 UTC.
static class GameCenterFields
{
    static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);
    // 2^63 as a double: the first value past a long's range.
    const double LongRangeEnd = 9223372036854775808.0;

    public static string Text(Hashtable member, string key)
    {
        return member[key] as string;
    }

    public static bool Truth(Hashtable member, string key)
    {
        return (bool)member[key];
    }

    public static double Number(Hashtable member, string key)
    {
        object value = member[key];
        if (value == null)
            throw new NullReferenceException("The game service's answer lacks the number \"" + key + "\"");
        return (double)value;
    }

    public static long WholeNumber(Hashtable member, string key)
    {
        double number = Number(member, key);
        if (Math.Floor(number) != number)
            throw new FormatException("The game service's \"" + key + "\" is not a whole number: " +
                                      number.ToString("R", CultureInfo.InvariantCulture));
        if (number < -LongRangeEnd || number >= LongRangeEnd)
            throw new OverflowException("The game service's \"" + key + "\" is out of range");
        return (long)number;
    }

    public static int Int32(Hashtable member, string key)
    {
        return checked((int)WholeNumber(member, key));
    }

    public static float Single(Hashtable member, string key)
    {
        return (float)Number(member, key);
    }

    public static DateTime Date(Hashtable member, string key)
    {
        double seconds = Number(member, key);
        return s_Epoch.AddTicks(checked((long)Math.Round(seconds * TimeSpan.TicksPerSecond)));
    }

    // The records of an answer that is an array of objects.
    public static List<T> ListOf<T>(string json, Func<Hashtable, T> make)
    {
        List<T> records = new List<T>();
        IList elements = (IList)JsonCodec.Decode(json);
        foreach (object element in elements)
        {
            if (element == null)
                throw new NullReferenceException("The game service's answer holds a null record");
            records.Add(make((Hashtable)element));
        }
        return records;
    }
}
