using System;

namespace GameTests
{
    // Loops for the game's benchmarks and its allocation test: a single
    // instance's accessor against the plain static field read it must stay
    // close to, and the noise that level layout samples every frame.
    public static class GameBenchCalls
    {
        static SlowMotion s_Plain;

        public static int InstanceReads(int count)
        {
            int live = 0;
            for (int i = 0; i < count; ++i)
                live += SlowMotion.Instance.timedActive ? 0 : 1;
            return live;
        }

        public static int StaticFieldReads(int count)
        {
            s_Plain = SlowMotion.Instance;
            int live = 0;
            for (int i = 0; i < count; ++i)
                live += s_Plain.timedActive ? 0 : 1;
            return live;
        }

        public static float NoiseSamples(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; ++i)
                sum += SimplexNoise.Noise(i * 0.37f, i * 0.11f);
            return sum;
        }

        // Bytes the collector's heap grew by over 100,000 of each loop, after
        // one warm-up pass of each (the JIT's own allocations).
        public static long GrowthOfTheLoops()
        {
            InstanceReads(10);
            StaticFieldReads(10);
            NoiseSamples(10);
            long before = GC.GetTotalMemory(false);
            InstanceReads(100000);
            StaticFieldReads(100000);
            NoiseSamples(100000);
            return GC.GetTotalMemory(false) - before;
        }
    }
}
