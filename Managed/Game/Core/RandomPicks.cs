using System;
using System.Globalization;
using System.Text;

// A random index by weight: index i is picked with odds weight i / total.
// The caller sizes it; adding past the capacity is outside its contract.
public class WeightedPicker
{
    public int[] cumulative;
    public int count;
    public int total;

    public WeightedPicker(int capacity)
    {
        cumulative = new int[capacity];
    }

    public void Add(int weight)
    {
        total += weight;
        cumulative[count] = total;
        count += 1;
    }

    public int Pick()
    {
        if (count == 0)
        {
            GameEnvironment.LogError("WeightedPicker.Pick: no weights were added");
            return 0;
        }
        int r = GameEnvironment.RandomInt(0, total);
        for (int i = 0; i < count - 1; ++i)
        {
            if (r < cumulative[i])
                return i;
        }
        return count - 1;
    }
}

// General tools of the game's scripts.
public static class ScriptTools
{
    // The number of one-bits at the bottom of a 5-bit random number, capped
    // at maxLevel: 0 with odds 1/2, 1 with 1/4, and so on.
    public static int RandomLevel(int maxLevel)
    {
        int r = GameEnvironment.RandomInt(0, 32);
        for (int level = 0; level < maxLevel; ++level)
        {
            if ((r & 1) == 0)
                return level;
            r >>= 1;
        }
        return maxLevel;
    }

    // Pushes values closer than minDistance apart, in place, in five passes,
    // each value kept within minValue..maxValue.
    public static void ValueSpread(float[] values, float minDistance, float minValue, float maxValue)
    {
        float[] pushes = new float[values.Length];
        for (int pass = 0; pass < 5; ++pass)
        {
            Array.Clear(pushes, 0, pushes.Length);
            for (int i = 0; i < values.Length; ++i)
            {
                for (int j = 0; j < values.Length; ++j)
                {
                    if (i == j)
                        continue;
                    float d = values[i] - values[j];
                    float distance = Math.Abs(d);
                    if (distance >= minDistance)
                        continue;
                    float q = (minDistance - distance) / minDistance;
                    float side = d >= 0.0f ? 1.0f : -1.0f;
                    pushes[i] += (1.0f - q * q) * side * minDistance * 0.5f;
                }
            }
            for (int i = 0; i < values.Length; ++i)
                values[i] = Math.Min(Math.Max(values[i] + pushes[i], minValue), maxValue);
        }
    }

    // One log line: "label: [v0; v1; ]", numbers in the invariant form.
    public static void LogValues(string label, float[] values)
    {
        GameEnvironment.Log(ValuesText(label, values));
    }

    public static string ValuesText(string label, float[] values)
    {
        StringBuilder line = new StringBuilder(label).Append(": [");
        foreach (float value in values)
            line.Append(value.ToString("R", CultureInfo.InvariantCulture)).Append("; ");
        return line.Append(']').ToString();
    }
}
