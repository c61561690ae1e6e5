using KestromEngine;

namespace GameTests
{
    // The run's readouts for the benchmarks: the best distance, distance,
    // coins, speed counter, speedometer and corner badge over a run whose
    // distance moves by one every frame (below the best, so no record
    // fires); against a plain loop setting the same distance text from
    // preformatted strings.
    public static class ReadoutBenchCalls
    {
        const int Distances = 1000;
        const int FirstDistance = 40;
        const int StoredBest = 100000;

        static string[] s_Preformatted;
        static SpriteText s_PlainText;
        static int s_Frame;
        static DistanceText s_Distance;

        public static string MakeReadouts()
        {
            Check.Add<RunController>(Check.Make("Run Controller"));
            ReadoutChecks.SetDistance(FirstDistance);
            PlayerProgress.Instance.ReportMainRun(StoredBest);
            Check.Add<BestDistanceText>(ResultsChecks.MakeText("Best Distance", null).gameObject);
            s_Distance = Check.Add<DistanceText>(ResultsChecks.MakeText("Distance", null).gameObject);
            Check.Add<CoinsText>(ResultsChecks.MakeText("Coins", null).gameObject);
            ReadoutChecks.MakeBody(12.0f);
            ReadoutChecks.GiveBodyToRun();
            ReadoutChecks.PlaceSpeedCounter();
            ReadoutChecks.PlaceSpeedometer();
            ReadoutChecks.PlaceCornerBadge(2);
            s_Preformatted = new string[Distances];
            for (int i = 0; i < Distances; ++i)
                s_Preformatted[i] = (FirstDistance + i).ToString();
            s_PlainText = ResultsChecks.MakeText("Plain Distance", null);
            return "ready";
        }

        // The run's next distance, read by the distance text in its Update.
        public static void NextDistance()
        {
            s_Frame = (s_Frame + 1) % Distances;
            ReadoutChecks.SetDistance(FirstDistance + s_Frame);
        }

        // The same changes without the readouts: the preformatted text set directly.
        public static void PlainFrames(int frames)
        {
            for (int i = 0; i < frames; ++i)
            {
                s_Frame = (s_Frame + 1) % Distances;
                s_PlainText.SetText(s_Preformatted[s_Frame]);
            }
        }

        public static string DistanceShown()
        {
            return "distance shown " + s_Distance.label.Text;
        }
    }
}
