using System;

// Two-dimensional simplex noise over the published gradient and permutation
// tables, with a global integer shift of the input that the run controller
// draws at the start of each run. Noise reads only the static tables and
// allocates nothing: level layout samples it every frame.
public static class SimplexNoise
{
    // The twelve edge directions of a cube; 2D noise uses x and y.
    public static readonly int[,] gradients = {
        { 1, 1, 0 }, { -1, 1, 0 }, { 1, -1, 0 }, { -1, -1, 0 },
        { 1, 0, 1 }, { -1, 0, 1 }, { 1, 0, -1 }, { -1, 0, -1 },
        { 0, 1, 1 }, { 0, -1, 1 }, { 0, 1, -1 }, { 0, -1, -1 },
    };

    public static readonly int[] permutationBase = {
        151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30,
        69, 142, 8, 99, 37, 240, 21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62,
        94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33, 88, 237, 149, 56, 87, 174, 20, 125, 136,
        171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158, 231, 83, 111, 229, 122,
        60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63, 161,
        1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86,
        164, 100, 109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126,
        255, 82, 85, 212, 207, 206, 59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213,
        119, 248, 152, 2, 44, 154, 163, 70, 221, 153, 101, 155, 167, 43, 172, 9, 129, 22, 39, 253,
        19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218, 246, 97, 228, 251, 34, 242, 193,
        238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107, 49, 192, 214, 31,
        181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205, 93,
        222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180,
    };

    // Doubled so that a corner index plus an offset never wraps.
    public static readonly int[] permutation = new int[512];

    public static readonly float skewFactor = 0.5f * ((float)Math.Sqrt(3.0) - 1.0f);
    public static readonly float unskewFactor = (3.0f - (float)Math.Sqrt(3.0)) / 6.0f;

    public static int offsetX;
    public static int offsetY;

    static SimplexNoise()
    {
        for (int i = 0; i < permutation.Length; ++i)
            permutation[i] = permutationBase[i & 255];
    }

    public static void SetOffset(int x, int y)
    {
        offsetX = x;
        offsetY = y;
    }

    // One below the integer part for 0 and every negative value (whole ones
    // too): the corner arithmetic below is built on exactly this rule.
    public static int FloorIndex(float v)
    {
        return v > 0.0f ? (int)v : (int)v - 1;
    }

    public static float GradientDot(int gx, int gy, float x, float y)
    {
        return gx * x + gy * y;
    }

    // About -1..1.
    public static float Noise(float x, float y)
    {
        x += offsetX;
        y += offsetY;
        float s = (x + y) * skewFactor;
        int i = FloorIndex(x + s);
        int j = FloorIndex(y + s);
        float t = (i + j) * unskewFactor;
        float x0 = x - (i - t);
        float y0 = y - (j - t);

        // Which triangle of the skewed cell the point lies in; no number
        // takes the upper one.
        int i1 = x0 > y0 ? 1 : 0;
        int j1 = 1 - i1;

        float x1 = x0 - i1 + unskewFactor;
        float y1 = y0 - j1 + unskewFactor;
        float x2 = x0 - 1.0f + 2.0f * unskewFactor;
        float y2 = y0 - 1.0f + 2.0f * unskewFactor;

        int ii = i & 255;
        int jj = j & 255;
        int g0 = permutation[ii + permutation[jj]] % 12;
        int g1 = permutation[ii + i1 + permutation[jj + j1]] % 12;
        int g2 = permutation[ii + 1 + permutation[jj + 1]] % 12;

        return 70.0f * (Corner(g0, x0, y0) + Corner(g1, x1, y1) + Corner(g2, x2, y2));
    }

    public static float Noise01(float x, float y)
    {
        return (Noise(x, y) + 1.0f) * 0.5f;
    }

    static float Corner(int gradient, float x, float y)
    {
        float t = 0.5f - x * x - y * y;
        if (t < 0.0f)
            return 0.0f;
        t *= t;
        return t * t * GradientDot(gradients[gradient, 0], gradients[gradient, 1], x, y);
    }
}
