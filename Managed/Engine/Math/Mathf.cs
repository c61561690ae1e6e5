using System;

namespace KestromEngine
{
    // Single-precision scalar maths for scripts. Transcendental functions,
    // Floor and Round go through double precision and narrow the result, so
    // every value a caller sees is a float.
    public static class Mathf
    {
        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Log(float f) { return (float)Math.Log(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }

        // Written as a comparison, not Math.Abs, so -0 and NaN pass through as they are.
        public static float Abs(float f) { return f < 0f ? -f : f; }

        // int.MinValue has no positive counterpart; the class library raises its overflow exception.
        public static int Abs(int value) { return Math.Abs(value); }

        // The argument order matters for NaN: only the first argument can be
        // passed over by a failed comparison.
        public static float Min(float a, float b) { return a < b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static float Max(float a, float b) { return a > b ? a : b; }
        public static int Max(int a, int b) { return a > b ? a : b; }

        // Any NaN argument, and a base of +-1 with an infinite exponent, answer
        // NaN. The runtime's power function answers 1 for those (C99 rules);
        // scripts were written against NaN.
        public static float Pow(float f, float p)
        {
            if (float.IsNaN(f) || float.IsNaN(p))
                return float.NaN;
            if ((f == 1f || f == -1f) && float.IsInfinity(p))
                return float.NaN;
            return (float)Math.Pow(f, p);
        }

        public static float Round(float f)
        {
            return (float)RoundHalfToEven(f);
        }

        public static int FloorToInt(float f)
        {
            return SaturateToInt(Math.Floor(f));
        }

        public static int RoundToInt(float f)
        {
            return SaturateToInt(RoundHalfToEven(f));
        }

        // -0 counts as non-negative; NaN fails the test and counts as negative.
        public static float Sign(float f)
        {
            return f >= 0f ? 1f : -1f;
        }

        // The minimum is tested first, so with min > max a value below min
        // returns min; a NaN value fails both tests and is returned unchanged.
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float from, float to, float t)
        {
            return from + (to - from) * Clamp01(t);
        }

        // The result is deliberately left unwrapped: 350 towards 10 at t = 0.5 gives 360.
        public static float LerpAngle(float a, float b, float t)
        {
            return a + DeltaAngle(a, b) * Clamp01(t);
        }

        // A NaN difference fails the first test and moves by maxDelta with sign -1;
        // a negative maxDelta moves away from the target.
        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return current + Sign(target - current) * maxDelta;
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            return MoveTowards(current, current + DeltaAngle(current, target), maxDelta);
        }

        // Relative for ordinary magnitudes; the floor of eight times the smallest
        // subnormal keeps the test from collapsing to exact equality near zero.
        public static bool Approximately(float a, float b)
        {
            float tolerance = Max(1E-06f * Max(Abs(a), Abs(b)), 1.12103877E-44f);
            return Abs(b - a) < tolerance;
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        // One step of a critically damped spring. Every intermediate is stored
        // as a float so the step is reproducible across JIT settings.
        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            float exp = 1f / (1f + x + 0.48f * x * x + 0.235f * x * x * x);
            float change = current - target;
            float savedTarget = target;

            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;

            float temp = (currentVelocity + omega * change) * deltaTime;
            currentVelocity = (currentVelocity - omega * temp) * exp;
            float output = target + (change + temp) * exp;

            // Never pass the target: land on it and stop.
            if (savedTarget - current > 0f == output > savedTarget)
            {
                output = savedTarget;
                currentVelocity = (output - savedTarget) / deltaTime;
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        public static float Repeat(float t, float length)
        {
            return t - Floor(t / length) * length;
        }

        // Equal ends, or a NaN end, answer 0.
        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (value > to)
                    return 1f;
                float offset = value - from;
                return offset / (to - from);
            }
            if (from > to)
            {
                if (value < to)
                    return 1f;
                if (value > from)
                    return 0f;
                float offset = value - to;
                return 1f - offset / (from - to);
            }
            return 0f;
        }

        // In (-180, 180]: a difference of exactly 180 stays +180.
        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360f);
            if (delta > 180f)
                delta -= 360f;
            return delta;
        }

        // Halves go to the even neighbour, and -0.5 rounds to +0: floor gives -1,
        // which is odd, and -1 + 1 is +0.
        static double RoundHalfToEven(double f)
        {
            double whole = Math.Floor(f);
            double fraction = f - whole;
            if (fraction == 0.5)
            {
                if (whole % 2.0 != 0.0)
                    whole += 1.0;
            }
            else if (fraction > 0.5)
            {
                whole += 1.0;
            }
            return whole;
        }

        // Out-of-range values clamp to the nearest 32-bit extreme and NaN gives
        // 0, where a plain cast would leave the result undefined.
        static int SaturateToInt(double value)
        {
            if (double.IsNaN(value))
                return 0;
            if (value >= int.MaxValue)
                return int.MaxValue;
            if (value <= int.MinValue)
                return int.MinValue;
            return (int)value;
        }
    }
}
